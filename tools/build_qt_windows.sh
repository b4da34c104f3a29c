#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (Core, Gui, Widgets, Test, the windows platform plugin and the image-format
# plugins, as DLLs) with Debian's MinGW-w64 (posix threads), from Debian's own qt6-base source package: the
# same version as the host tools (moc, rcc, uic) of qt6-base-dev that the cross build runs. Debian packages
# no Qt for MinGW. One to two hours on two cores; ninja picks up where a cut-short run stopped.
# Usage: tools/build_qt_windows.sh [PREFIX [WORKDIR]]   (default /opt/qt6-windows, /opt/qt-windows-build)
# tools/wine_tests.sh finds the result in /opt/qt6-windows, or where VESTREL_QT_WINDOWS points.
set -euo pipefail
prefix=$(realpath -m "${1:-/opt/qt6-windows}")
work=$(realpath -m "${2:-/opt/qt-windows-build}")
mkdir -p "$work"
cd "$work"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix ninja-build cmake \
  xz-utils dpkg-dev >/dev/null
if [ ! -d qtbase-src ]; then
  if ! ls qt6-base_*.orig.tar.xz >/dev/null 2>&1; then
    # deb-src entries for the configured suites, only for this download
    src=/etc/apt/sources.list.d/qt-windows-src.sources
    sed -n '1,/^$/p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' > "$src"
    trap 'rm -f "$src"' EXIT
    apt-get update -q >/dev/null
    apt-get source --download-only qt6-base >/dev/null
    rm -f "$src"
    apt-get update -q >/dev/null
  fi
  mkdir qtbase-src
  tar xJf qt6-base_*.orig.tar.xz -C qtbase-src --strip-components=1
fi
cat > toolchain.cmake <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TC
# Debian's source leaves out the Wintab tablet headers, so tablet events are off; the bundled zlib, PNG,
# JPEG, PCRE2, FreeType and HarfBuzz are built in, since MinGW has none of them packaged.
if [ ! -f build/build.ninja ]; then
  cmake -G Ninja -S qtbase-src -B build \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF
fi
cmake --build build --parallel "$(nproc)"
cmake --install build
echo "Qt for Windows installed in $prefix"
