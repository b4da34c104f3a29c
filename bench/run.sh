#!/usr/bin/env bash
# One command for the whole benchmark: builds vestrel-cli and the micro benchmarks (optimised, in
# build-bench/ unless VESTREL_BUILD is set), makes the images if missing, times Vestrel against the
# peer tools in one hyperfine session per comparison, takes each command's peak memory and writes
# bench/RESULTS.md. Usage: bench/run.sh [IMAGE_DIR]   (default bench/work). RUNS=n sets the timed runs;
# SCALING=1 makes the scaling images too (see make_images.sh); a scaling row is written for those present.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
work="${1:-$here/work}"
build="${VESTREL_BUILD:-$root/build-bench}"
runs="${RUNS:-5}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BUILD_BENCH=ON -DVESTREL_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vestrel-cli vestrel-bench vestrel-window-bench >/dev/null
"$here/make_images.sh" "$work"
work="$(cd "$work" && pwd)"

cli="$build/cli/vestrel-cli"
out="$work/out"
res="$work/results"
rm -rf "$out" "$res"
mkdir -p "$out" "$res"

ntfs="$work/ntfs.img" fat="$work/fat32.img" exfat="$work/exfat.img" big="$work/big.img"
big_inode="$(fls -d "$big" | awk -F'[ :\t]+' '$NF == "big.bin" {print $3}')"
# The bytes cat copies: the big file as recovered once, read back from the page cache.
mkdir "$out/ref"
"$cli" undelete -q --out "$out/ref" "$big"
ref="$out/ref/big.bin"
cmp <(icat "$big" "$big_inode") "$ref"

# compare NAME RUNS (LABEL COMMAND)... : one hyperfine session; every command starts on an empty $out/run
# (and after $WARM, when set).
compare() {
  local name="$1" n="$2"
  shift 2
  local args=()
  while (($#)); do args+=(-n "$1" "$2"); shift 2; done
  hyperfine --style basic --warmup 1 --runs "$n" --prepare "rm -rf '$out/run'; mkdir '$out/run'; ${WARM:-true}" \
    --export-json "$res/$name.json" "${args[@]}"
}

compare ntfs-scan "$runs" \
  vestrel "'$cli' scan -q --format csv '$ntfs' >/dev/null" \
  ntfsundelete "ntfsundelete -s '$ntfs' >/dev/null" \
  fls "fls -rd '$ntfs' >/dev/null"
compare fat32-scan "$runs" \
  vestrel "'$cli' scan -q --format csv '$fat' >/dev/null" \
  fls "fls -rd '$fat' >/dev/null"
compare exfat-scan "$runs" \
  vestrel "'$cli' scan -q --format csv '$exfat' >/dev/null" \
  fls "fls -rd '$exfat' >/dev/null"
compare ntfs-undelete 3 \
  vestrel "'$cli' undelete -q --keep-folders --out '$out/run' '$ntfs'" \
  tsk_recover "tsk_recover '$ntfs' '$out/run' >/dev/null"
compare fat32-undelete 3 \
  vestrel "'$cli' undelete -q --keep-folders --out '$out/run' '$fat'" \
  tsk_recover "tsk_recover '$fat' '$out/run' >/dev/null"
compare exfat-undelete 3 \
  vestrel "'$cli' undelete -q --keep-folders --out '$out/run' '$exfat'" \
  tsk_recover "tsk_recover '$exfat' '$out/run' >/dev/null"
WARM="cat '$ref' >/dev/null" compare big-file 3 \
  vestrel "'$cli' undelete -q --out '$out/run' '$big'" \
  icat "icat '$big' $big_inode > '$out/run/big.bin'" \
  cat "cat '$ref' > '$out/run/big.bin'"

# Peak memory: one run of each command under /usr/bin/time -v.
peak() {
  local name="$1"
  shift
  rm -rf "$out/run" && mkdir "$out/run"
  /usr/bin/time -v -o "$res/time.txt" bash -c "$*" >/dev/null
  echo -e "$name\t$(awk -F': ' '/Maximum resident set size/ {print $2}' "$res/time.txt")" >>"$res/memory.tsv"
}
peak "ntfs-scan/vestrel" "'$cli' scan -q --format csv '$ntfs'"
peak "ntfs-scan/ntfsundelete" "ntfsundelete -s '$ntfs'"
peak "ntfs-scan/fls" "fls -rd '$ntfs'"
peak "fat32-scan/vestrel" "'$cli' scan -q --format csv '$fat'"
peak "fat32-scan/fls" "fls -rd '$fat'"
peak "exfat-scan/vestrel" "'$cli' scan -q --format csv '$exfat'"
peak "exfat-scan/fls" "fls -rd '$exfat'"
peak "big-scan/vestrel" "'$cli' scan -q --format csv '$big'"
peak "ntfs-undelete/vestrel" "'$cli' undelete -q --keep-folders --out '$out/run' '$ntfs'"
peak "ntfs-undelete/tsk_recover" "tsk_recover '$ntfs' '$out/run'"
peak "fat32-undelete/vestrel" "'$cli' undelete -q --keep-folders --out '$out/run' '$fat'"
peak "fat32-undelete/tsk_recover" "tsk_recover '$fat' '$out/run'"
peak "exfat-undelete/vestrel" "'$cli' undelete -q --keep-folders --out '$out/run' '$exfat'"
peak "exfat-undelete/tsk_recover" "tsk_recover '$exfat' '$out/run'"
peak "big-file/vestrel" "'$cli' undelete -q --out '$out/run' '$big'"
peak "big-file/icat" "icat '$big' $big_inode > '$out/run/big.bin'"
peak "big-file/cat" "cat '$ref' > '$out/run/big.bin'"

# Found files per image, for the memory per found file.
for img in ntfs fat32 exfat big; do
  rows="$("$cli" scan -q --format csv "$work/$img.img" | wc -l)"
  echo -e "$img\t$((rows - 1))" >>"$res/found.tsv"
done
echo -e "big-file\t$(stat -c %s "$ref")" >>"$res/found.tsv"

# Scan time and peak memory against the number of files, on the scaling images that are there.
for size in 10k:10000 100k:100000 1m:1000000; do
  IFS=: read -r name files <<<"$size"
  img="$work/ntfs-$name.img"
  [[ -f "$img" ]] || continue
  compare "scaling-ntfs-$name" 3 vestrel "'$cli' scan -q --format csv '$img' >/dev/null"
  /usr/bin/time -v -o "$res/time.txt" "$cli" scan -q --format csv "$img" >"$res/scaling.csv"
  peak_kib="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$res/time.txt")"
  echo -e "ntfs-$name\t$files\t$(($(wc -l <"$res/scaling.csv") - 1))\t$peak_kib" >>"$res/scaling.tsv"
done

"$build/bench/vestrel-bench" --benchmark_format=json --benchmark_out="$res/micro.json" \
  --benchmark_out_format=json >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/vestrel-window-bench" --benchmark_format=json \
  --benchmark_out="$res/window.json" --benchmark_out_format=json >/dev/null 2>&1

rm -rf "$out"
python3 "$here/report.py" "$res" "$here/RESULTS.md"
echo "bench/RESULTS.md written"
