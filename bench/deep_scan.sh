#!/usr/bin/env bash
# The deep scan's read of free space against dd of the same range: a volume of SIZE_MIB (default 1024)
# quick-formatted over its old content, so that its whole data area is free, read by `scan --deep` and by
# `dd bs=4M` (FAT32: from the first data cluster to the end; NTFS: the whole volume, whose free clusters
# are all but the new table and metadata). Prints both as MB/s of free space.
# Usage: bench/deep_scan.sh [IMAGE_DIR]   (default bench/work). VESTREL_BUILD names the build folder;
# FS=ntfs (root, for the ntfs-3g mount) takes an NTFS volume made by mkntfs -Q instead of FAT32.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
work="${1:-$here/work}"
build="${VESTREL_BUILD:-$root/build-bench}"
size="${SIZE_MIB:-1024}"
mkdir -p "$work"
fs="${FS:-fat32}"
img="$work/deep-$fs.img"

if [ ! -f "$build/cli/vestrel-cli" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BUILD_GUI=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target vestrel-cli >/dev/null
fi
if [ ! -f "$img" ]; then
  rm -f "$img"
  # Content, so the free space is not all zeros, then the quick format.
  head -c $((size / 2))M /dev/urandom >"$work/deep-fill.bin"
  if [ "$fs" = ntfs ]; then
    truncate -s "${size}M" "$img"
    mkntfs -F -Q -s 512 -c 4096 "$img" >/dev/null 2>&1
    mkdir -p "$work/mnt"
    ntfs-3g "$img" "$work/mnt"
    mkdir "$work/mnt/folder"
    cp "$work/deep-fill.bin" "$work/mnt/folder/fill.bin"
    umount "$work/mnt"
    mkntfs -F -Q -s 512 -c 4096 "$img" >/dev/null 2>&1
  else
    mkfs.fat -C -F 32 -s 8 -S 512 "$img" $((size * 1024)) >/dev/null
    MTOOLS_SKIP_CHECK=1 mmd -i "$img" ::/folder
    MTOOLS_SKIP_CHECK=1 mcopy -i "$img" "$work/deep-fill.bin" ::/folder/fill.bin
    mkfs.fat -F 32 -s 8 -S 512 "$img" >/dev/null
  fi
  rm -f "$work/deep-fill.bin"
fi

cli="$build/cli/vestrel-cli"
free_bytes=$("$cli" drives --format csv "$img" | awk -F, 'NR == 2 { print $6 }')
[ -n "$free_bytes" ] || { echo "vestrel-cli drives gave no free space for $img" >&2; exit 1; }
skip=0
if [ "$fs" != ntfs ]; then
  data_sector=$(fsstat "$img" | awk '/^\* Data Area:/ { print $4 }')
  [ -n "$data_sector" ] || { echo "fsstat gave no data area for $img" >&2; exit 1; }
  skip=$((data_sector * 512))
fi
hyperfine --style basic --warmup 1 --runs "${RUNS:-5}" --export-json "$work/deep-scan.json" \
  -n vestrel "'$cli' scan --deep -q --format csv '$img' >/dev/null" \
  -n dd "dd if='$img' of=/dev/null bs=4M iflag=skip_bytes skip=$skip status=none"
python3 - "$work/deep-scan.json" "$free_bytes" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
free = int(sys.argv[2])
for r in runs:
    print("%-8s %8.3f s  %8.1f MB/s of free space" % (r["command"], r["mean"], free / r["mean"] / 1e6))
PY
