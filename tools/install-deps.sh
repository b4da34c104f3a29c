#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests, the fixtures, the benchmarks, the
# packaging (man pages, icons, desktop entry) and the Windows cross build with its tests under wine need.
# Quiet and quick when everything is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config zlib1g-dev python3
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  clang-14 libclang-rt-14-dev
  dosfstools mtools ntfs-3g exfatprogs exfat-fuse attr sleuthkit fdisk gdisk python3-fusepy
  libewf-dev libvhdi-dev libvmdk-dev libqcow-dev ewf-tools qemu-utils
  xvfb xauth xdotool fonts-noto-core fonts-noto-cjk
  hyperfine time zip 7zip mkvtoolnix flac forensics-samples-files foremost testdisk
  help2man librsvg2-bin desktop-file-utils man-db file imagemagick
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 wine nsis
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
