#!/usr/bin/env bash
# Builds the .deb with cpack and checks it: named vestrel_<version>_<arch>.deb with the programs'
# version, Depends made of the Debian packages that hold the linked libraries, and the files an
# install needs; the programs in it run.
# check_deb.sh BUILD_DIR WINDOW(ON|OFF)
set -euo pipefail
build=$1 window=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

debs=("$out"/vestrel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  echo "FAIL: cpack made no single vestrel_*.deb: ${debs[*]}" >&2
  exit 1
}
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "vestrel_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/vestrel-cli" --version)" = "vestrel-cli $version" ] || fail "the package's version $version is not the program's"

# Depends: "name (>= version)" entries whose names are packages this machine has installed.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sed '/^$/d')
for name in $names; do
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names '$name', which is no installed Debian package"
done
expected=(libc6 libstdc++6)
[ "$window" = ON ] && expected+=(libqt6widgets6 libqt6gui6 libqt6core6)
for name in "${expected[@]}"; do
  grep -qx "$name" <<<"$names" || fail "Depends lacks $name: '$depends'"
done

files=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
wanted=(./usr/bin/vestrel-cli ./usr/share/man/man1/vestrel-cli.1.gz ./usr/share/bash-completion/completions/vestrel-cli
  ./usr/share/doc/vestrel/copyright)
[ "$window" = ON ] && wanted+=(./usr/bin/vestrel ./usr/share/man/man1/vestrel.1.gz ./usr/share/applications/vestrel.desktop
  ./usr/share/icons/hicolor/scalable/apps/vestrel.svg ./usr/share/icons/hicolor/48x48/apps/vestrel.png
  ./usr/share/vestrel/vestrel-help.html)
for file in "${wanted[@]}"; do
  grep -qx -- "$file" <<<"$files" || fail "the package lacks $file"
done

description=$(dpkg-deb -f "$deb" Description)
for fs in FAT exFAT NTFS; do
  grep -q "$fs" <<<"$(head -1 <<<"$description")" && grep -q "$fs" <<<"$(tail -n +2 <<<"$description")" ||
    fail "the package description does not name $fs in its summary and its text: $description"
done
grep -q "Copyright: Corvane" <<<"$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vestrel/copyright 2>/dev/null)" ||
  fail "the package's copyright file names no copyright holder"

[ $failures -eq 0 ] || exit 1
echo "$(basename "$deb") OK; Depends: $depends"
