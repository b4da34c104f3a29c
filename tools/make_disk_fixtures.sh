#!/usr/bin/env bash
# Makes the whole-disk test images: volumes inside MBR and GPT partition tables, built with sfdisk,
# sgdisk, mkfs.fat, mtools, mkntfs and ntfs-3g. Writes tests/fixtures/disk-{mbr,gpt}.img.gz, the same
# with 4096-byte sectors (disk-{mbr,gpt}-4k.img.gz, root: loop devices), and their disk-*.truth.tsv
# (partition, name, size, sha256 of each deleted file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/tests/fixtures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

# content NAME BYTES: deterministic text of that size
content() { (yes "$1 - deleted on a partition that does not start at sector 0" || true) | head -c "$2" > "$work/$1"; }

# start_of DISK N: first sector of partition N as sfdisk reports it
field_of() { sfdisk -d "$1" | grep "^$1$2 :" | sed "s/.*$3= *\([0-9]*\).*/\1/"; }
start_of() { field_of "$1" "$2" start; }
size_of() { field_of "$1" "$2" size; }

# fat DISK N BITS: a FAT volume filling partition N
fat() {
  local start size
  start=$(start_of "$1" "$2"); size=$(size_of "$1" "$2")
  mkfs.fat -F "$3" -s 1 -S 512 -i 5645$(printf %04d "$2") --offset "$start" -n "PART$2" "$1" $((size / 2)) >/dev/null 2>&1
}

# ntfs DISK N: an NTFS volume with one live file, written into partition N
ntfs() {
  local start size part=$work/ntfs-$2.img
  start=$(start_of "$1" "$2"); size=$(size_of "$1" "$2")
  truncate -s $((size * 512)) "$part"
  mkntfs -F -Q -q -s 512 -c 4096 -p "$start" -H 255 -S 63 -L "PART$2" "$part" >/dev/null 2>&1
  content "ntfs-live-$2.txt" 5000
  ntfscp -q "$part" "$work/ntfs-live-$2.txt" "live.txt" >/dev/null
  dd if="$part" of="$1" bs=512 seek="$start" conv=notrunc status=none
}

# deleted DISK N NAME BYTES TRUTH: copy a file into FAT partition N, keep one beside it, delete the first
deleted() {
  local at=$(( $(start_of "$1" "$2") * 512 ))
  content "$3" "$4"
  content "keep-$3" 700
  mcopy -i "$1@@$at" "$work/$3" "$work/keep-$3" ::/
  mdel -i "$1@@$at" "::/$3"
  printf '%s\t%s\t%s\t%s\n' "$2" "$3" "$4" "$(sha256sum < "$work/$3" | cut -d' ' -f1)" >> "$5"
}

header='partition	name	size	sha256'

# MBR: two primaries, an extended partition with three logicals; FAT16, FAT32 and NTFS mixed.
mbr=$work/disk-mbr.img
truncate -s 128M "$mbr"
sfdisk -q "$mbr" <<'TABLE'
label: dos
label-id: 0x56455354
start=2048, size=32768, type=6
size=16384, type=7
type=5
size=81920, type=c
size=16384, type=6
size=16384, type=7
TABLE
echo "$header" > "$work/disk-mbr.truth.tsv"
fat "$mbr" 1 16
ntfs "$mbr" 2
fat "$mbr" 5 32
fat "$mbr" 6 16
ntfs "$mbr" 7
deleted "$mbr" 1 first-primary.txt 3000 "$work/disk-mbr.truth.tsv"
deleted "$mbr" 5 logical-fat32.txt 12000 "$work/disk-mbr.truth.tsv"
deleted "$mbr" 6 logical-fat16.txt 2500 "$work/disk-mbr.truth.tsv"

# GPT: FAT32 and NTFS.
gpt=$work/disk-gpt.img
truncate -s 64M "$gpt"
sgdisk -U 56455354-0000-4000-8000-000000000001 -n 1:2048:+40M -t 1:0700 -u 1:56455354-0000-4000-8000-000000000011 \
  -n 2:0:+12M -t 2:0700 -u 2:56455354-0000-4000-8000-000000000012 "$gpt" >/dev/null
echo "$header" > "$work/disk-gpt.truth.tsv"
fat "$gpt" 1 32
ntfs "$gpt" 2
deleted "$gpt" 1 gpt-fat32.txt 9000 "$work/disk-gpt.truth.tsv"

# Disks of 4096-byte logical sectors: the tables are written through a loop device of that sector size,
# each volume beside it with 4096-byte sectors and copied into its partition.
loop=
trap 'if [ -n "$loop" ]; then losetup -d "$loop"; fi; rm -rf "$work"' EXIT
# field4k DISK N FIELD: start or size of partition N, in 4096-byte sectors
field4k() { sfdisk -d "$1" | grep "^$1p$2 :" | sed "s/.*$3= *\([0-9]*\).*/\1/"; }

# fat4k DISK N BITS NAME BYTES TRUTH: a FAT volume in partition N with a deleted file and a kept one
fat4k() {
  local start size part=$work/fat4k-$2.img
  start=$(field4k "$loop" "$2" start); size=$(field4k "$loop" "$2" size)
  rm -f "$part"
  mkfs.fat -C -F "$3" -s 1 -S 4096 -i 5645$(printf %04d "$2") -n "PART$2" "$part" $((size * 4)) >/dev/null
  content "$4" "$5"
  content "keep-$4" 700
  mcopy -i "$part" "$work/$4" "$work/keep-$4" ::/
  mdel -i "$part" "::/$4"
  printf '%s\t%s\t%s\t%s\n' "$2" "$4" "$5" "$(sha256sum < "$work/$4" | cut -d' ' -f1)" >> "$6"
  dd if="$part" of="$loop" bs=4096 seek="$start" conv=notrunc status=none
}

# ntfs4k DISK N NAME BYTES TRUTH: an NTFS volume of 4096-byte sectors in partition N, a file deleted on it
ntfs4k() {
  local start size part=$work/ntfs4k-$2.img
  start=$(field4k "$loop" "$2" start); size=$(field4k "$loop" "$2" size)
  truncate -s $((size * 4096)) "$part"
  mkntfs -F -Q -q -s 4096 -c 4096 -p "$start" -H 255 -S 63 -L "PART$2" "$part" >/dev/null 2>&1
  content "$3" "$4"
  mkdir -p "$work/mnt"
  ntfs-3g "$part" "$work/mnt"
  cp "$work/$3" "$work/mnt/"
  content "ntfs-live-$2.txt" 5000
  cp "$work/ntfs-live-$2.txt" "$work/mnt/live.txt"
  rm "$work/mnt/$3"
  umount "$work/mnt"
  printf '%s\t%s\t%s\t%s\n' "$2" "$3" "$4" "$(sha256sum < "$work/$3" | cut -d' ' -f1)" >> "$5"
  dd if="$part" of="$loop" bs=4096 seek="$start" conv=notrunc status=none
}

# GPT of 4096-byte sectors: FAT12, NTFS and FAT16.
gpt4k=$work/disk-gpt-4k.img
truncate -s 48M "$gpt4k"
loop=$(losetup -f --show --sector-size 4096 "$gpt4k")
sgdisk -U 56455354-0000-4000-8000-000000000004 -n 1:256:+4M -t 1:0700 -n 2:0:+12M -t 2:0700 -n 3:0:+20M -t 3:0700 \
  "$loop" >/dev/null
echo "$header" > "$work/disk-gpt-4k.truth.tsv"
fat4k "$loop" 1 12 gpt4k-fat12.txt 9000 "$work/disk-gpt-4k.truth.tsv"
ntfs4k "$loop" 2 gpt4k-ntfs.txt 20000 "$work/disk-gpt-4k.truth.tsv"
fat4k "$loop" 3 16 gpt4k-fat16.txt 30000 "$work/disk-gpt-4k.truth.tsv"
losetup -d "$loop"
loop=

# MBR of 4096-byte sectors: a primary FAT12 and an NTFS logical partition in an extended one.
mbr4k=$work/disk-mbr-4k.img
truncate -s 24M "$mbr4k"
loop=$(losetup -f --show --sector-size 4096 "$mbr4k")
sfdisk -q --no-reread "$loop" <<'TABLE'
label: dos
label-id: 0x56455344
start=256, size=1024, type=1
type=5
size=3072, type=7
TABLE
echo "$header" > "$work/disk-mbr-4k.truth.tsv"
fat4k "$loop" 1 12 mbr4k-fat12.txt 7000 "$work/disk-mbr-4k.truth.tsv"
ntfs4k "$loop" 5 mbr4k-ntfs.txt 15000 "$work/disk-mbr-4k.truth.tsv"
losetup -d "$loop"
loop=

mkdir -p "$out"
for name in disk-mbr disk-gpt disk-gpt-4k disk-mbr-4k; do
  gzip -9 -n -c "$work/$name.img" > "$out/$name.img.gz"
  cp "$work/$name.truth.tsv" "$out/"
  echo "made $out/$name.img.gz"
done
