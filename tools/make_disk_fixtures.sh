#!/usr/bin/env bash
# Makes the whole-disk test images: volumes inside MBR and GPT partition tables, built with sfdisk,
# sgdisk, mkfs.fat, mtools and mkntfs. Writes tests/fixtures/disk-{mbr,gpt}.img.gz and their
# disk-*.truth.tsv (partition, name, size, sha256 of each deleted file).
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

mkdir -p "$out"
for name in disk-mbr disk-gpt; do
  gzip -9 -n -c "$work/$name.img" > "$out/$name.img.gz"
  cp "$work/$name.truth.tsv" "$out/"
  echo "made $out/$name.img.gz"
done
