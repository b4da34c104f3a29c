#!/usr/bin/env bash
# Carving against foremost and PhotoRec, one hyperfine session: a FAT32 volume of SIZE_MIB (default 512)
# filled with copies of the photos, videos, audio and documents of Debian's forensics-samples-files, whose
# boot sector, FATs and root folder are then zeroed, so that only carving finds anything. Each tool writes
# what it finds into a folder of its own, read from the page cache. Prints each tool's time and peak memory,
# how many files it wrote, and how many of the files put on the volume it gave back byte for byte.
# Usage: bench/carve.sh [IMAGE_DIR]   (default bench/work). VESTREL_BUILD names the build folder.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
work="${1:-$here/work}"
build="${VESTREL_BUILD:-$root/build-bench}"
size="${SIZE_MIB:-512}"
samples=/usr/share/forensics-samples/original-files
mkdir -p "$work"
work="$(cd "$work" && pwd)"
img="$work/carve.img"
for tool in foremost photorec hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install foremost testdisk hyperfine" >&2; exit 1; }
done
[ -d "$samples" ] || { echo "$samples is missing: apt-get install forensics-samples-files" >&2; exit 1; }

if [ ! -f "$build/cli/vestrel-cli" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BUILD_GUI=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target vestrel-cli >/dev/null
fi
cli="$build/cli/vestrel-cli"

if [ ! -f "$img" ]; then
  rm -f "$img.tmp"
  mkfs.fat -C -F 32 -s 4 -S 512 "$img.tmp" $((size * 1024)) >/dev/null
  # Copies of every sample, each in a folder of its own, until half the volume is taken.
  n=0
  sample_bytes=$(du -sb "$samples" | cut -f1)
  while [ $((n * sample_bytes)) -lt $((size * 1024 * 1024 / 2)) ]; do
    n=$((n + 1))
    MTOOLS_SKIP_CHECK=1 mmd -i "$img.tmp" "::/copy$n"
    find "$samples" -type f -print0 | xargs -0 -I{} env MTOOLS_SKIP_CHECK=1 mcopy -n -i "$img.tmp" {} "::/copy$n/"
  done
  data_sector=$(fsstat "$img.tmp" | awk '/^\* Data Area:/ { print $4 }')
  root_sectors=$((4 * 4))  # the root folder's first clusters, where mkfs.fat puts it
  dd if=/dev/zero of="$img.tmp" bs=512 count=$((data_sector + root_sectors)) conv=notrunc status=none
  mv "$img.tmp" "$img"
fi

out="$work/carve-out"
rm -rf "$out"
mkdir -p "$out"
hyperfine --style basic --warmup 1 --runs "${RUNS:-3}" --export-json "$work/carve.json" \
  -n vestrel --prepare "rm -rf '$out/vestrel' && mkdir -p '$out/vestrel'" "'$cli' undelete --carve -q --out '$out/vestrel' '$img'" \
  -n foremost --prepare "rm -rf '$out/foremost'" "foremost -Q -t all -i '$img' -o '$out/foremost'" \
  -n photorec --prepare "rm -rf '$out/photorec' && mkdir -p '$out/photorec'" \
  "photorec /d '$out/photorec/r' /cmd '$img' partition_none,fileopt,everything,enable,search >/dev/null"
for tool in vestrel foremost photorec; do
  case $tool in
    vestrel) cmd=("$cli" undelete --carve -q --out "$out/vestrel" "$img") ;;
    foremost) cmd=(foremost -Q -t all -i "$img" -o "$out/foremost") ;;
    photorec) cmd=(photorec /d "$out/photorec/r" /cmd "$img" partition_none,fileopt,everything,enable,search) ;;
  esac
  rm -rf "${out:?}/$tool.mem"
  rm -rf "${out:?}/$tool"
  [ $tool = foremost ] || mkdir -p "$out/$tool"
  /usr/bin/time -f %M -o "$out/$tool.mem" "${cmd[@]}" >/dev/null 2>&1 || true
done
python3 - "$work/carve.json" "$out" "$samples" <<'PY'
import hashlib, json, os, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
out, samples = sys.argv[2], sys.argv[3]
def digests(folder):
    found = set(); count = 0
    for d, _, files in os.walk(folder):
        for f in files:
            if f in ("audit.txt", "report.xml", "photorec.log") or f.endswith(".mem"):
                continue
            count += 1
            found.add(hashlib.sha256(open(os.path.join(d, f), "rb").read()).hexdigest())
    return found, count
wanted, _ = digests(samples)
print("| tool | mean s | ± s | peak MiB | files written | samples back byte for byte (of %d) |" % len(wanted))
print("|---|---|---|---|---|---|")
for tool in ("vestrel", "foremost", "photorec"):
    r = runs[tool]
    got, count = digests(os.path.join(out, tool))
    mem = int(open(os.path.join(out, tool + ".mem")).read().split()[-1]) / 1024
    print("| %s | %.2f | %.2f | %.0f | %d | %d |" % (tool, r["mean"], r["stddev"] or 0.0, mem, count, len(wanted & got)))
PY
