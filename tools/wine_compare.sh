#!/usr/bin/env bash
# The Windows CLI under wine against the Linux CLI, as a user runs them: every fixture, a FAT volume
# with names Windows treats specially (con.txt, non-ASCII), and a sparse 3 GiB disk whose partition
# starts beyond 2 GiB must give the same CSV bytes (but for the source column), the same exit codes and
# the same recovered tree.
# Then the names volume as a raw volume \\.\X: through wine's drive mapping of an image: scan,
# undelete and dump-sector; a wipe on a copy of an image must leave the same bytes as the Linux wipe.
# Usage: tools/wine_compare.sh WINDOWS_BUILD LINUX_CLI (in the wine prefix tools/wine_tests.sh prepares)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
linux_cli=$(realpath "$2")
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
work="$build/compare"
rm -rf "$work"
mkdir -p "$work/img" "$work/linux" "$work/wine" "$work/src"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# The Windows path of a file below the build folder, which wine_tests.sh maps to B:.
win_path() { local p=${1#"$build"/}; echo "B:\\${p//\//\\}"; }
win_cli() { wine "$build/cli/vestrel-cli.exe" "$@"; }

# Scans and undeletes an image with both programs; source_linux / source_wine name it for each.
compare() {
  local name=$1 source_linux=$2 source_wine=$3 rc_linux=0 rc_wine=0
  "$linux_cli" scan -q --format csv "$source_linux" >"$work/linux/$name.csv" 2>/dev/null || rc_linux=$?
  win_cli scan -q --format csv "$source_wine" >"$work/wine/$name.csv" 2>/dev/null || rc_wine=$?
  [ "$rc_linux" = "$rc_wine" ] || fail "$name: scan exits $rc_linux on Linux, $rc_wine under wine"
  # The last column, the source, names the image the way each system does.
  cmp -s <(sed 's/,[^,]*$//' "$work/linux/$name.csv") <(sed 's/,[^,]*$//' "$work/wine/$name.csv") ||
    fail "$name: the CSV differs"
  mkdir -p "$work/linux/$name" "$work/wine/$name"
  rc_linux=0 rc_wine=0
  "$linux_cli" undelete -q --keep-folders --out "$work/linux/$name" "$source_linux" >/dev/null 2>&1 || rc_linux=$?
  win_cli undelete -q --keep-folders --out "$(win_path "$work/wine/$name")" "$source_wine" >/dev/null 2>&1 || rc_wine=$?
  [ "$rc_linux" = "$rc_wine" ] || fail "$name: undelete exits $rc_linux on Linux, $rc_wine under wine"
  # The one expected difference: names Windows reads as devices get a "_" there (con.txt -> _con.txt).
  find "$work/linux/$name" -regextype posix-extended -iregex '.*/(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?' |
    while read -r device_name; do mv "$device_name" "$(dirname "$device_name")/_$(basename "$device_name")"; done
  diff -r "$work/linux/$name" "$work/wine/$name" >&2 || fail "$name: the recovered trees differ"
  echo "$name: $(($(wc -l <"$work/linux/$name.csv") - 1)) files, $(find "$work/wine/$name" -type f | wc -l) recovered"
}

for gz in "$root"/tests/fixtures/${FIXTURES:-*}.img.gz; do
  name=$(basename "$gz" .img.gz)
  gzip -dc "$gz" >"$work/img/$name.img"
  compare "$name" "$work/img/$name.img" "$(win_path "$work/img/$name.img")"
done

# Content with LF line ends and every byte value, so that a text-mode write shows.
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)) * 64 + b'line\nline\r\n\n')" >"$work/src/content"
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

names="$work/img/names.img"
mkfs.fat -C -F 16 -s 2 -n NAMES "$names" 8192 >/dev/null
for file in con.txt NUL.log "Ünïcödé ñame.txt" "日本語の名前.txt" "Ωμέγα.bin" keep.txt; do
  mcopy -i "$names" "$work/src/content" "::/$file"
done
for file in con.txt NUL.log "Ünïcödé ñame.txt" "日本語の名前.txt" "Ωμέγα.bin"; do mdel -i "$names" "::/$file"; done
compare names "$names" "$(win_path "$names")"
[ -f "$work/wine/names/_con.txt" ] && cmp -s "$work/wine/names/_con.txt" "$work/src/content" ||
  fail "names: the deleted con.txt was not recovered as _con.txt"

# A 3 GiB sparse disk whose only partition starts at 2.5 GiB: every read of the volume lies beyond 2 GiB.
disk="$work/img/sparse-3g.img"
start=5242880  # sectors
truncate -s 3G "$disk"
echo "start=$start, size=16384, type=6" | sfdisk -q "$disk"
mkfs.fat -F 16 -s 2 --offset "$start" "$disk" 8192 >/dev/null 2>&1  # it warns that the disk is larger
head -c 3000000 /dev/urandom >"$work/src/Beyond 2 GiB.bin"
mcopy -i "$disk@@$((start * 512))" "$work/src/Beyond 2 GiB.bin" "::/Beyond 2 GiB.bin"
mdel -i "$disk@@$((start * 512))" "::/Beyond 2 GiB.bin"
compare sparse-3g "$disk" "$(win_path "$disk")"
cmp -s "$work/wine/sparse-3g/Beyond 2 GiB.bin" "$work/src/Beyond 2 GiB.bin" ||
  fail "sparse-3g: the file beyond 2 GiB was not recovered as it was"

# The names volume as the raw volume \\.\X: (wine's x:: entry names the device behind drive X:),
# which the drive list must show as the Linux CLI shows the image.
cp "$names" "$work/img/raw.img"
mkdir -p "$work/drive-x"
ln -sfn "$work/drive-x" "$WINEPREFIX/dosdevices/x:"
ln -sfn "$work/img/raw.img" "$WINEPREFIX/dosdevices/x::"
trap 'rm -f "$WINEPREFIX/dosdevices/x:" "$WINEPREFIX/dosdevices/x::"; wineserver -k || true' EXIT
# Wine reads its drive mapping when its server starts; the services it starts then are given no pipe.
wineserver -k || true
wineserver --persistent
win_cli --version >/dev/null 2>&1
listed=$(win_cli drives --format csv 2>/dev/null | grep -F ',\\.\X:,' | cut -d, -f3- || true)
[ "$listed" = "$("$linux_cli" drives --format csv "$names" | sed -n 2p | cut -d, -f3-)" ] ||
  fail "raw-volume: the drive list shows \\\\.\\X: as '$listed'"
compare raw-volume "$names" '\\.\X:'
mkdir -p "$work/wine/dump"
win_cli dump-sector -q --out "$(win_path "$work/wine/dump")" '\\.\X:' >/dev/null 2>&1 || fail "raw-volume: dump-sector failed"
cmp -s "$work/wine/dump/c-sector0.bin" <(head -c 512 "$names") || fail "raw-volume: sector 0 differs"
# Wine locks such a volume but cannot dismount it (error 87), so the wipe there must refuse and write
# nothing; the wipe itself is compared on copies of the image.
if win_cli wipe -q --yes --name con.txt '\\.\X:' >/dev/null 2>&1 || ! cmp -s "$work/img/raw.img" "$names"; then
  fail "raw-volume: a wipe through \\\\.\\X: was not refused, or it wrote"
fi
cp "$names" "$work/img/wiped-linux.img"
cp "$names" "$work/img/wiped-wine.img"
"$linux_cli" wipe -q --yes --name con.txt "$work/img/wiped-linux.img" >/dev/null 2>&1 || fail "the Linux wipe failed"
win_cli wipe -q --yes --name con.txt "$(win_path "$work/img/wiped-wine.img")" >/dev/null 2>&1 || fail "the wipe under wine failed"
cmp -s "$work/img/wiped-linux.img" "$work/img/wiped-wine.img" || fail "the wipes left different bytes"
cmp -s "$work/img/wiped-linux.img" "$names" && fail "the wipe changed nothing"

if [ "$failures" -gt 0 ]; then
  echo "$failures comparison(s) failed; the outputs are in $work" >&2
  exit 1
fi
echo "The Windows CLI under wine gave the same results as the Linux CLI."
