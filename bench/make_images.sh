#!/usr/bin/env bash
# Makes the benchmark images that are missing in DIR (default: bench/work):
#   ntfs.img   2 GiB NTFS, 200 folders x 500 files (100 B to 70 KB), every other file deleted
#   fat32.img  the same tree on FAT32, long names
#   exfat.img  the same tree on exFAT
#   big.img    NTFS holding one deleted file of 1.1 GiB
# With SCALING=1 also the scaling images, NTFS volumes of empty files (1000 to a folder), every other one
# deleted: ntfs-10k.img, ntfs-100k.img and ntfs-1m.img (10,000, 100,000 and 1,000,000 files; the last
# took 17 minutes on a busy 2-core machine and holds 1.3 GB of disk).
# NTFS is written through an ntfs-3g FUSE mount, exFAT through exfat-fuse on a loop device, FAT32 with
# mtools. Needs root for the mounts.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
dir="${1:-$here/work}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
mnt="$dir/mnt"
big_mib=1126

say() { echo "make_images: $*" >&2; }

# Runs "$@" with an NTFS image of size $2 made at $1 and mounted at $mnt; unmounts on any exit.
with_ntfs() {
  local img="$1" size="$2"
  shift 2
  truncate -s "$size" "$img.part"
  mkntfs -q -F -f -s 512 -p 0 -H 255 -S 63 -L bench "$img.part"
  mkdir -p "$mnt"
  ntfs-3g "$img.part" "$mnt"
  trap 'fusermount -u "$mnt" 2>/dev/null || true' EXIT
  "$@"
  fusermount -u "$mnt"
  trap - EXIT
  mv "$img.part" "$img"
}

fill_tree() { python3 "$here/write_files.py" "$mnt" --delete; }

fill_big() {
  # 1 MiB of random bytes repeated, each copy stamped with its number, so no two MiB are the same.
  python3 - "$mnt/big.bin" "$big_mib" <<'EOF'
import random, sys
block = bytearray(random.Random(7).randbytes(1 << 20))
with open(sys.argv[1], "wb") as out:
    for i in range(int(sys.argv[2])):
        block[:8] = i.to_bytes(8, "little")
        out.write(block)
EOF
  rm "$mnt/big.bin"
}

if [[ ! -f "$dir/ntfs.img" ]]; then
  say "ntfs.img (about two minutes)"
  with_ntfs "$dir/ntfs.img" 2G fill_tree
fi

if [[ ! -f "$dir/exfat.img" ]]; then
  say "exfat.img (a few minutes)"
  truncate -s 2G "$dir/exfat.img.part"
  mkfs.exfat -c 4096 -L bench "$dir/exfat.img.part" >/dev/null  # 4 KiB clusters, as on the FAT32 image
  loop="$(losetup -f --show "$dir/exfat.img.part")"
  mkdir -p "$mnt"
  mount.exfat-fuse "$loop" "$mnt" >/dev/null
  trap 'fusermount -u "$mnt" 2>/dev/null || true; losetup -d "$loop" 2>/dev/null || true' EXIT
  fill_tree
  fusermount -u "$mnt"
  losetup -d "$loop"
  trap - EXIT
  mv "$dir/exfat.img.part" "$dir/exfat.img"
fi

if [[ ! -f "$dir/big.img" ]]; then
  say "big.img"
  with_ntfs "$dir/big.img" 1300M fill_big
fi

if [[ ! -f "$dir/fat32.img" ]]; then
  say "fat32.img"
  stage="$(mktemp -d "${TMPDIR:-/dev/shm}/vestrel-bench.XXXXXX")"
  trap 'rm -rf "$stage"' EXIT
  python3 "$here/write_files.py" "$stage"
  truncate -s 2G "$dir/fat32.img.part"
  mkfs.fat -F 32 -n BENCH "$dir/fat32.img.part" >/dev/null
  export MTOOLS_SKIP_CHECK=1
  for folder in "$stage"/*/; do
    mcopy -s -i "$dir/fat32.img.part" "${folder%/}" ::/
  done
  # One mdel per folder: every other file, as on NTFS.
  python3 "$here/write_files.py" "$stage" --print-deleted |
    awk -F/ '{print $2 > ("'"$stage"'/" $1 ".deleted")}'
  for list in "$stage"/*.deleted; do
    folder="$(basename "$list" .deleted)"
    mapfile -t names < "$list"
    mdel -i "$dir/fat32.img.part" "${names[@]/#/::/$folder/}"
  done
  mv "$dir/fat32.img.part" "$dir/fat32.img"
  rm -rf "$stage"
  trap - EXIT
fi

if [[ "${SCALING:-0}" == 1 ]]; then
  for size in 10k:10000:256M 100k:100000:1G 1m:1000000:4G; do
    IFS=: read -r name count volume <<<"$size"
    [[ -f "$dir/ntfs-$name.img" ]] && continue
    say "ntfs-$name.img ($count files)"
    start=$SECONDS
    with_ntfs "$dir/ntfs-$name.img" "$volume" python3 "$here/write_many_files.py" "$mnt" "$count"
    say "ntfs-$name.img made in $((SECONDS - start)) s"
  done
fi

say "images ready in $dir"
