#!/usr/bin/env bash
# Cross-builds the core, the CLI and the core's tests for Windows with MinGW-w64 and runs the tests
# under wine. The wine prefix is the build's own, with wine's drive Z: (all of /) removed: the tests
# reach only the source tree as S: and the build tree as B:, so no Linux path can leak into a result.
# Usage: tools/wine_tests.sh [build folder] [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arg=${1:-}
build=$(realpath -m "${arg:-$root/build-windows}")
shift || true

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BUILD_GUI=OFF -DVESTREL_WERROR=ON \
  $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
cmake --build "$build" -j"$(nproc)"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
rm -f "$WINEPREFIX/dosdevices/z:"
ln -sfn "$root" "$WINEPREFIX/dosdevices/s:"
ln -sfn "$build" "$WINEPREFIX/dosdevices/b:"

# One wine server for the whole run: each test program starts in a fraction of a second then.
# Its first program starts wine's own services, which keep the output they were given open: started
# here, they do not hold ctest's pipes open after each test.
wineserver --persistent
trap 'wineserver --kill || true' EXIT
wine "$build/cli/vestrel-cli.exe" --version >/dev/null 2>&1
# Wine now and then fails to start a program (or the cmd.exe a test starts) while its services settle; a
# test that fails is run once more, so only a test that fails twice fails the run.
(cd "$build" && ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" -E '^layers$' "$@")

# The CLI as a user runs it, against the Linux build's CLI (tools/test.sh makes build/).
linux_cli=${VESTREL_LINUX_CLI:-$root/build/cli/vestrel-cli}
if [ -x "$linux_cli" ]; then
  "$root/tools/wine_compare.sh" "$build" "$linux_cli"
else
  echo "No Linux build at $linux_cli: the comparison with the Linux CLI (tools/wine_compare.sh) is left out." >&2
fi
