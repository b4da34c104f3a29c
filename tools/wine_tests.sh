#!/usr/bin/env bash
# Cross-builds the core, the CLI, the core's tests and, where Qt for Windows is there, the window and its
# tests for Windows with MinGW-w64, and runs the tests under wine. The wine prefix is the build's own,
# with wine's drive Z: (all of /) removed: the tests reach only the source tree as S: and the build tree
# as B: (and Qt as Q:), so no Linux path can leak into a result.
# Usage: tools/wine_tests.sh [build folder] [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arg=${1:-}
build=$(realpath -m "${arg:-$root/build-windows}")
shift || true

"$root/tools/install-deps.sh"

# Qt for Windows is not packaged by Debian: tools/build_qt_windows.sh builds it (hours) into /opt/qt6-windows.
qt_windows=${VESTREL_QT_WINDOWS:-/opt/qt6-windows}
if [ -f "$qt_windows/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  gui=(-DVESTREL_BUILD_GUI=ON -DCMAKE_PREFIX_PATH="$qt_windows" -DQT_HOST_PATH=/usr)
  echo "Qt for Windows found in $qt_windows: the window is built for Windows and its tests run under wine."
else
  gui=(-DVESTREL_BUILD_GUI=OFF)
  echo "SKIPPED: the window's Windows build and its tests under wine. There is no Qt for Windows in" \
    "$qt_windows (make it with tools/build_qt_windows.sh, or point VESTREL_QT_WINDOWS at one);" \
    "the core, the CLI and their tests are built and run."
fi

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${gui[@]}" -DVESTREL_WERROR=ON \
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
# The window's programs find Qt's DLLs on drive Q: (its plugins in Q:\plugins) and the MinGW runtime that
# Qt's DLLs link on drives M: and N:.
if [ "${gui[0]}" = -DVESTREL_BUILD_GUI=ON ]; then
  ln -sfn "$qt_windows" "$WINEPREFIX/dosdevices/q:"
  ln -sfn "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")" "$WINEPREFIX/dosdevices/m:"
  ln -sfn "$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")" \
    "$WINEPREFIX/dosdevices/n:"
  export WINEPATH='Q:\bin;M:\;N:\'
fi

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
