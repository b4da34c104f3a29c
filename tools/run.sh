#!/usr/bin/env bash
# Installs what is needed, builds, and opens the window on the demo images;
# without a display, scans the demo images with the command-line tool instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$root/build"
demo="$root/build/demo"
mkdir -p "$demo"
for name in demo-fat32 demo-ntfs; do
  gzip -dc "$root/tests/fixtures/$name.img.gz" > "$demo/$name.img"
done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/vestrel" "$demo/demo-fat32.img" "$demo/demo-ntfs.img"
fi
exec "$root/build/cli/vestrel-cli" scan "$demo/demo-fat32.img" "$demo/demo-ntfs.img"
