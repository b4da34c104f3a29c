#!/usr/bin/env bash
# The cost of putting each recovered file on the disk before it takes its name: one FAT32 image of
# FOLDERS x 500 small files (100 B to 70 KB, every other one deleted; default 20 folders, 5,000 deleted
# files), undeleted onto a folder on the disk, where every file and folder is synced, and onto a folder
# in memory (tmpfs), where a sync costs nothing. Also counts the sync calls of one run.
# Usage: bench/sync_cost.sh [WORK_DIR]   (default bench/work; VESTREL_BUILD, RUNS, FOLDERS as for run.sh)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
work="${1:-$here/work}"
build="${VESTREL_BUILD:-$root/build-bench}"
runs="${RUNS:-3}"
folders="${FOLDERS:-20}"
cli="$build/cli/vestrel-cli"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
img="$work/fat32-small-$folders.img"

if [[ ! -f "$img" ]]; then
  stage="$(mktemp -d "${TMPDIR:-/dev/shm}/vestrel-bench.XXXXXX")"
  trap 'rm -rf "$stage"' EXIT
  python3 "$here/write_files.py" "$stage" --folders "$folders"
  truncate -s 1G "$img.part"
  mkfs.fat -F 32 -n BENCH "$img.part" >/dev/null
  export MTOOLS_SKIP_CHECK=1
  for folder in "$stage"/*/; do mcopy -s -i "$img.part" "${folder%/}" ::/; done
  python3 "$here/write_files.py" "$stage" --folders "$folders" --print-deleted |
    awk -F/ '{print $2 > ("'"$stage"'/" $1 ".deleted")}'
  for list in "$stage"/*.deleted; do
    mapfile -t names <"$list"
    mdel -i "$img.part" "${names[@]/#/::/$(basename "$list" .deleted)/}"
  done
  mv "$img.part" "$img"
  rm -rf "$stage"
  trap - EXIT
fi

disk="$work/out-sync" memory="$(mktemp -d /dev/shm/vestrel-sync.XXXXXX)"
trap 'rm -rf "$memory" "$disk"' EXIT
# The random content makes some files look overwritten, which sets the exit code: it is ignored.
hyperfine --style basic -i --runs "$runs" --prepare "rm -rf '$disk' '$memory'; mkdir '$disk' '$memory'" \
  -n disk "'$cli' undelete -q --keep-folders --out '$disk' '$img'" \
  -n memory "'$cli' undelete -q --keep-folders --out '$memory' '$img'"
rm -rf "$disk" && mkdir "$disk"
strace -f -c -e trace=fdatasync,fsync -o "$work/sync-calls.txt" "$cli" undelete -q --keep-folders --out "$disk" "$img" >/dev/null 2>&1 || true
echo "files written: $(find "$disk" -type f | wc -l)"
cat "$work/sync-calls.txt"
