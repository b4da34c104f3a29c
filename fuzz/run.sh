#!/usr/bin/env bash
# Builds the fuzz targets with clang 14 and runs each one in turn, one job each.
#   fuzz/run.sh [-t SECONDS | -n RUNS] [TARGET...]
# Targets: fat_volume exfat_volume ntfs_volume lznt1 ntfs_runs version_info (default: all). Default: -t 300.
# Build and corpora live in build-fuzz/ (git-ignored); crashes are written to build-fuzz/findings/<target>/.
# VESTREL_FUZZ_TIMEOUT: seconds after which one input counts as a hang (default 1).
# Exits 1 when a target stopped with a finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESTREL_FUZZ_BUILD:-$root/build-fuzz}
limit=(-max_total_time=300)
while getopts "t:n:" opt; do
  case $opt in
    t) limit=(-max_total_time="$OPTARG") ;;
    n) limit=(-runs="$OPTARG") ;;
    *) sed -n 2,5p "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fat_volume exfat_volume ntfs_volume lznt1 ntfs_runs version_info)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVESTREL_BUILD_FUZZ=ON -DVESTREL_BUILD_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# Seeds: heads of the fixture images (the structures a reader starts from lie in the first KiBs),
# file records and compressed units cut from the NTFS fixture, and the program's own version resource.
seeds=$build/seeds
if [ ! -d "$seeds" ] || [ "$0" -nt "$seeds" ]; then  # made again when this script changes
  rm -rf "$seeds"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  fixtures=$root/tests/fixtures
  mkdir -p "$seeds"/{fat_volume,exfat_volume,ntfs_volume,lznt1,ntfs_runs,version_info}
  head_of() { zcat "$fixtures/$1.img.gz" | head -c "$2" >"$seeds/$3/$1-$2" || true; }
  head_of fat12 65536 fat_volume
  head_of fat12 262144 fat_volume
  head_of fat16 262144 fat_volume
  head_of fat32 1048576 fat_volume
  head_of exfat-small 2097152 exfat_volume
  head_of ntfs 262144 ntfs_volume
  head_of ntfs-512 262144 ntfs_volume
  zcat "$fixtures/ntfs.img.gz" >"$tmp/ntfs.img"
  icat "$tmp/ntfs.img" 0 >"$tmp/mft"
  # $MFT, $Bitmap, a compressed file and a fragmented one.
  for record in 0 6 90 97; do
    dd if="$tmp/mft" of="$seeds/ntfs_runs/record-$record" bs=1024 skip=$record count=1 status=none
  done
  # The first byte picks 16 output chunks; then a compression unit of "kept compressed.txt" (record 90).
  for lcn in 1536 1556; do
    { printf '\x0f'; dd if="$tmp/ntfs.img" bs=4096 skip=$lcn count=5 status=none; } >"$seeds/lznt1/unit-$lcn"
  done
  cmake -DOUTPUT="$tmp/version.cpp" -DPRODUCT_NAME=Vestrel -DCOMPANY_NAME=Corvane -DFILE_VERSION=2.5.5.0 \
    -DPRODUCT_VERSION=2.55 -P "$root/app/version_info.cmake"
  sed -n 's/.*kVersionResource\[\] = {\(.*\)};.*/\1/p' "$tmp/version.cpp" | tr -d ' ' | tr ',' '\n' |
    while read -r b; do printf "\\x$(printf %02x "$b")"; done >"$seeds/version_info/program"
fi

found=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  max_len=4096
  case $t in exfat_volume) max_len=2097152 ;; *_volume) max_len=1048576 ;; lznt1) max_len=70000 ;; esac
  echo "== $t ${limit[*]}"
  "$build/fuzz/fuzz_$t" "$corpus" "$seeds/$t" "${limit[@]}" -max_len=$max_len \
    -timeout="${VESTREL_FUZZ_TIMEOUT:-1}" -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$build/$t.log" 2>&1 || { echo "$t: stopped with a finding, see $build/$t.log"; tail -40 "$build/$t.log"; found=1; }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs" "$build/$t.log" || tail -5 "$build/$t.log"
done
exit $found
