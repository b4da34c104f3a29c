#!/usr/bin/env bash
# Takes docs/screenshot.png: the window under Xvfb after a scan of the two demo images.
# BUILD_DIR chooses the build folder (default build/); the window is built there when missing or stale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vestrel -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in demo-fat32 demo-ntfs; do
  gzip -dc "$root/tests/fixtures/$name.img.gz" > "$work/$name.img"
done
mkdir -p "$(dirname "$out")"

# No stored settings (English, the Documents folder as the target); only the two images as drives.
HOME=/home/demo XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work" \
  VESTREL_SCREENSHOT="$out" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/vestrel" "$work/demo-fat32.img" "$work/demo-ntfs.img"
echo "$out"
