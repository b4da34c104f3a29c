#!/usr/bin/env bash
# Puts a raw disk or volume image into each image container Vestrel opens, made by the tools of those
# formats: ewfacquire (ewf-tools, unattended) for EnCase, qemu-img (qemu-utils) for VHD, VHDX, VMDK and
# qcow2, split for a split raw image. The tests make them from the raw fixtures as they run.
# Usage: tools/make_image_containers.sh RAW_IMAGE OUTDIR
# Writes into OUTDIR, NAME being RAW_IMAGE's name without its extension:
#   NAME.E01, NAME.E02, …   EnCase, uncompressed in 1 MiB segments (libewf globs the segments)
#   NAME.vhd, NAME-fixed.vhd  VHD, dynamic and fixed
#   NAME.vhdx                VHDX (dynamic)
#   NAME.vmdk                VMDK, one sparse file
#   NAME-extents.vmdk        VMDK, a descriptor and its extent file NAME-extents-s001.vmdk
#   NAME.qcow2               qcow2 (version 3)
#   NAME.001, NAME.002, …    split raw, 3 MB segments (the last one shorter)
set -euo pipefail
raw=$(realpath "$1")
out=$(realpath -m "$2")
name=$(basename "${raw%.*}")
mkdir -p "$out"
cd "$out"

ewfacquire -u -q -c none -S 1MiB -t "$name" "$raw" >/dev/null
# force_size keeps the disk's size exact instead of rounding it to a cylinder geometry.
qemu-img convert -f raw -O vpc -o subformat=dynamic,force_size=on "$raw" "$name.vhd"
qemu-img convert -f raw -O vpc -o subformat=fixed,force_size=on "$raw" "$name-fixed.vhd"
qemu-img convert -f raw -O vhdx "$raw" "$name.vhdx"
qemu-img convert -f raw -O vmdk "$raw" "$name.vmdk"
qemu-img convert -f raw -O vmdk -o subformat=twoGbMaxExtentSparse "$raw" "$name-extents.vmdk"
qemu-img convert -f raw -O qcow2 "$raw" "$name.qcow2"
split -d -a 3 --numeric-suffixes=1 -b 3000000 "$raw" "$name."
