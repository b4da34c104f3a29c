#!/usr/bin/env bash
# Builds the Windows packages with cpack and checks them under wine: the portable ZIP holds the programs
# (and, with the window, Qt's DLLs, the plugins it uses, the MinGW runtime and the help); the installer
# installs silently into Program Files, the installed programs start, and its uninstaller removes
# everything again. Run by tools/wine_tests.sh, which prepares WINEPREFIX and keeps a wine server up.
# check_windows_package.sh BUILD_DIR WINDOW(ON|OFF)
set -euo pipefail
build=$1 window=$2
: "${WINEPREFIX:?run through tools/wine_tests.sh}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G "ZIP;NSIS" -B "$out") >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
zip=$out/vestrel-$version-win64.zip
installer=$out/vestrel-$version-win64.exe
[ -f "$zip" ] && [ -f "$installer" ] || {
  ls "$out" >&2
  echo "FAIL: cpack made no vestrel-$version-win64.zip and .exe" >&2
  exit 1
}

wanted=(vestrel-cli.exe)
[ "$window" = ON ] && wanted+=(vestrel.exe vestrel-help.html Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
  platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll imageformats/qgif.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
files=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
for file in "${wanted[@]}"; do
  grep -qx -- "vestrel-$version-win64/$file" <<<"$files" || fail "the ZIP lacks $file"
done

# Silent install for all users, as an administrator's deployment runs it.
wine "$installer" /S >/dev/null 2>&1 || fail "the installer exited with $?"
dir="$WINEPREFIX/drive_c/Program Files/Vestrel"
for file in "${wanted[@]}" Uninstall.exe; do
  [ -f "$dir/$file" ] || fail "the installed tree lacks $file"
done
[ "$(wine "$dir/vestrel-cli.exe" --version 2>/dev/null | tr -d '\r')" = "vestrel-cli $version" ] ||
  fail "the installed vestrel-cli.exe does not start or has another version"
if [ "$window" = ON ]; then
  [ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vestrel/Vestrel.lnk" ] ||
    fail "the installer made no Start-menu entry"
  wine "$dir/vestrel.exe" --version >"$out/version.txt" 2>&1 || fail "the installed vestrel.exe does not start"
fi

# The uninstaller copies itself away and returns at once: wait for it to finish.
wine "$dir/Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller exited with $?"
for _ in $(seq 60); do
  [ -e "$dir" ] || break
  sleep 1
done
[ ! -e "$dir" ] || fail "the uninstaller left $(find "$dir" | head -n 5 | tr '\n' ' ')"

[ $failures -eq 0 ] || exit 1
echo "vestrel-$version-win64.zip and .exe OK"
