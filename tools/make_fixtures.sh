#!/usr/bin/env bash
# Builds the FAT, NTFS and exFAT test images with mkfs.fat + mtools, mkntfs + ntfs-3g and
# mkfs.exfat + exfat-fuse (through a loop device), deletes a
# chosen subset of their files and records what was there before deletion.
# Usage: tools/make_fixtures.sh [OUTDIR [IMAGE...]]   (default tests/fixtures and every image;
#        needs root for the FUSE mount)
# <image>.truth.tsv columns (tab-separated, header line first):
#   state(deleted|live) kind(file|dir) path(folder, "/"-separated, trailing "/") name size sha256
#   contiguous(1|0, empty for dirs/resident/empty files) inode(TSK inode = MFT record on NTFS)
#   flags(comma list: resident,sparse,compressed,reused,reused-parent,name-lost)
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(realpath -m "${1:-$HERE/../tests/fixtures}")
ONLY=("${@:2}")
FX=(python3 "$HERE/fixtures/fixture.py")
WORK=$(mktemp -d)
MNT=$WORK/mnt
mkdir -p "$OUT" "$MNT" "$WORK/src"

cleanup() {
    if mountpoint -q "$MNT"; then umount "$MNT"; fi
    if [ -n "${LOOP:-}" ]; then losetup -d "$LOOP" 2>/dev/null || true; fi
    [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
unset MTOOLS_NO_VFAT

# --- file-system operations on the current image ($FS, $IMG, mounted at $MNT for NTFS and exFAT) ---

fs_mkdir() {
    if [ "$FS" = fat ]; then mmd -i "$IMG" "::${1%/}"; else mkdir "$MNT$1"; fi
}
fs_put() {
    if [ "$FS" = fat ]; then mcopy -m -i "$IMG" "$1" "::$2$3"
    else cp --sparse=always --preserve=timestamps "$1" "$MNT$2$3"; fi
}
fs_rm() {
    if [ "$FS" = fat ]; then mdel -i "$IMG" "::$1"; else rm "$MNT$1"; fi
}
fs_rmtree() {
    if [ "$FS" = fat ]; then mdeltree -i "$IMG" "::${1%/}"; else rm -r "$MNT${1%/}"; fi
}
free_bytes() { mdir -i "$IMG" ::/ | awk '/bytes free/' | tr -cd 0-9; }
mount_ntfs() { ntfs-3g "$IMG" "$MNT"; }
unmount_ntfs() { umount "$MNT"; }
mount_exfat() { # [losetup options]: the image, or a window of it, through a loop device
    LOOP=$(losetup -f --show "$@" "$IMG")
    mount.exfat-fuse "$LOOP" "$MNT" >/dev/null
}
unmount_exfat() {
    sync
    umount "$MNT"
    losetup -d "$LOOP"
    LOOP=
}

# --- content, recorded in the manifest $MAN: state kind folder name source flags ---

put() { # state folder name size style [flags]; state "scratch" stays out of the truth
    local state=$1 dir=$2 name=$3 size=$4 style=$5 flags=${6:-} src
    N=$((N + 1))
    src=$WORK/src/$N
    "${FX[@]}" gen "$src" "$size" "$N" "$style"
    touch -d "2024-05-$(printf %02d $((N % 28 + 1))) 10:$(printf %02d $((N % 60))):00" "$src"
    fs_put "$src" "$dir" "$name"
    if [ "$state" != scratch ]; then
        printf '%s\tfile\t%s\t%s\t%s\t%s\n' "$state" "$dir" "$name" "$src" "$flags" >>"$MAN"
    fi
}
mkd() { # state folder/ [flags]
    local parent=${2%/*/}/ name=${2%/}
    fs_mkdir "$2"
    printf '%s\tdir\t%s\t%s\t\t%s\n' "$1" "$parent" "${name##*/}" "${3:-}" >>"$MAN"
}

# Deletes every "deleted" row: a folder as a whole tree, a file on its own unless its folder
# goes with it. Rows under SKIP (a folder path) are left alone.
delete_marked() {
    local skip=${1:-//} gone=() state kind dir name d under
    while IFS=$'\t' read -r state kind dir name _; do
        [ "$state" = deleted ] || continue
        [[ "$dir" == "$skip"* || "$dir$name/" == "$skip" ]] && continue
        under=0
        for d in ${gone[@]+"${gone[@]}"}; do [[ "$dir" == "$d"* ]] && under=1; done
        [ $under = 1 ] && continue
        if [ "$kind" = dir ]; then
            fs_rmtree "$dir$name/"
            gone+=("$dir$name/")
        else
            fs_rm "$dir$name"
        fi
    done <"$MAN"
}

common_content() {
    mkd live /docs/
    put live /docs/ README.TXT 1200 text
    put deleted /docs/ notes.txt 3000 text
    put deleted / OLDNAME.TXT 400 text
    put deleted / "A long file name with spaces.txt" 5000 text
    put live / "café au lait.txt" 700 text
    put deleted / "Ünïcødé-名前.txt" 900 text
    put deleted / "Привет мир.txt" 1500 text
    put deleted / "Καλημέρα κόσμε.txt" 1700 text
    put deleted / empty.dat 0 bin
    put deleted / one-byte.bin 1 bin
    put deleted / one-cluster.bin "$CL" bin
    put deleted / many-clusters.txt 204800 text

    mkd deleted /dir1/
    put deleted /dir1/ "level one.txt" 2500 text
    mkd deleted /dir1/dir2/
    put deleted /dir1/dir2/ level2.bin 700 bin
    mkd deleted /dir1/dir2/dir3/
    put deleted /dir1/dir2/dir3/ "level three – deep.txt" 4100 text
}

fragment() { # folder; run last: it may fill the volume
    local d=$1 u=$((CL < 4096 ? 8192 : 2 * CL))
    # D is bigger than either hole left by B and E, so it lands in two pieces.
    [ "$d" = / ] || mkd live "$d"
    put live "$d" A.txt $u text
    put scratch "$d" B.txt $u text
    put live "$d" C.txt $u text
    put scratch "$d" E.txt $u text
    if [ "$FS" = ntfs ] || [ "$FAT_BITS" = 32 ]; then
        # mtools on FAT32 and ntfs-3g allocate after the last file, not in holes, while
        # there is room there.
        fill_volume "$d"
    fi
    fs_rm "${d}B.txt"
    fs_rm "${d}E.txt"
    put deleted "$d" "D fragmented.txt" $((u * 7 / 4)) text
}

in_turns() { # folder: two files grown a cluster at a time in turns; the first one is deleted
    local a b i
    N=$((N + 1)); a=$WORK/src/$N
    "${FX[@]}" gen "$a" $((CL * 6 - 100)) "$N" text
    N=$((N + 1)); b=$WORK/src/$N
    "${FX[@]}" gen "$b" $((CL * 6)) "$N" text
    for i in 0 1 2 3 4 5; do
        dd if="$a" bs="$CL" skip=$i count=1 status=none >>"$MNT${1}in turns one.txt"
        dd if="$b" bs="$CL" skip=$i count=1 status=none >>"$MNT${1}in turns two.txt"
    done
    printf 'deleted\tfile\t%s\tin turns one.txt\t%s\t\n' "$1" "$a" >>"$MAN"
    printf 'live\tfile\t%s\tin turns two.txt\t%s\t\n' "$1" "$b" >>"$MAN"
}

fill_volume() { # folder
    if [ "$FS" = fat ]; then
        put live "$1" filler.bin "$(free_bytes)" fill
    else
        N=$((N + 1))
        "${FX[@]}" fill "$MNT${1}filler.bin"
        cp "$MNT${1}filler.bin" "$WORK/src/$N"
        printf 'live\tfile\t%s\tfiller.bin\t%s\t\n' "$1" "$WORK/src/$N" >>"$MAN"
    fi
}

exfat_test_content() {
    common_content
    put deleted / "outside the plane 😀𝄞 名前.txt" 800 text
    put deleted /docs/ "photo 名前 😀.jpg" 30000 jpg
    mkd live /deep/
    mkd live /deep/a/
    mkd live /deep/a/b/
    mkd live /deep/a/b/c/
    put deleted /deep/a/b/c/ "deep file.txt" 6000 text
    put live /deep/a/b/c/ "deep live.txt" 700 text
    in_turns /
    fragment /frag/
}

exfat_partition_content() {
    mkd live /kept/
    put live /kept/ "still here.txt" 1500 text
    put deleted /kept/ "gone from a partition.txt" 9000 text
    mkd deleted /gone/
    put deleted /gone/ "inside a deleted folder.bin" 20000 bin
}

demo_content() {
    mkd live /Documents/
    put live /Documents/ "Budget 2024.docx" 24000 docx
    put deleted /Documents/ "Thesis draft v3.docx" 48000 docx
    put deleted /Documents/ "Invoice 0423.pdf" 30000 pdf
    put deleted /Documents/ "shopping list.txt" 600 text
    put live /Documents/ "Meeting notes.txt" 2400 text
    mkd live /Pictures/
    put live /Pictures/ cat.png 40000 png
    put deleted /Pictures/ IMG_0412.jpg 90000 jpg
    put deleted /Pictures/ "screenshot 2024-05-01.png" 50000 png
    mkd deleted /Pictures/Holiday/
    put deleted /Pictures/Holiday/ beach-01.jpg 120000 jpg
    put deleted /Pictures/Holiday/ beach-02.jpg 110000 jpg
    put deleted /Pictures/Holiday/ "sunset over the bay.jpg" 95000 jpg
    mkd deleted "/Pictures/Holiday/Day 2/"
    put deleted "/Pictures/Holiday/Day 2/" hiking.jpg 70000 jpg
    put deleted / "letter to Anna.docx" 18000 docx
    put live / README.txt 900 text
}

preview_content() {
    put deleted / "holiday photo.jpg" 480 photo
    put deleted / "meeting notes.txt" 3000 text
    put deleted / "sensor data.bin" 5000 bin
    # A photo whose clusters a later file takes: the only free clusters then are its own. Its entry
    # lies in /old/, so the new file in the root leaves it be.
    mkd live /old/
    put scratch /old/ "overwritten.jpg" 240 photo
    fs_rm /old/overwritten.jpg
    put live / "took its clusters.txt" 20000 text
}

exfat_preview_content() {
    put deleted / "holiday photo.jpg" 480 photo
    put deleted / "meeting notes.txt" 3000 text
    # A photo whose first cluster a later file takes, the rest staying free: its entry lies in /old/, so
    # the new file in the root leaves it be.
    mkd live /old/
    put scratch /old/ "first cluster taken.jpg" 400 photo
    fs_rm "/old/first cluster taken.jpg"
    put live / "took its first cluster.txt" 3000 text
}

case_content() {
    # mtools keeps a short name's all-lower-case base or extension as flags in the entry's byte 12.
    put deleted / lied.mp3 700 bin
    put deleted / readme.TXT 500 text
    put deleted / NOTES.txt 400 text
    put deleted / Mixed.Mp3 300 bin
    put live / song.mp3 200 bin
}

recycle_info() { # file version size windows-path: a Recycle Bin $I file as Windows writes it
    python3 - "$@" <<'PY'
import struct, sys
out, version, size, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
units = path.encode("utf-16-le") + b"\0\0"
body = units.ljust(520, b"\0") if version == 1 else struct.pack("<I", len(units) // 2) + units
deleted = 133500000000000000  # 2024-01-17 21:20 UTC as a file time
open(out, "wb").write(struct.pack("<qqq", version, size, deleted) + body)
PY
}

recycle_bin_content() {
    # Items put in the bin (a file of each $I version, a folder, a $I without its $R, a $R without its $I,
    # a $I whose path climbs), then the bin emptied.
    local sid='/$Recycle.Bin/S-1-5-21-1004336348-1177238915-682003330-1001/' info=$WORK/src/info
    mkd live '/$Recycle.Bin/'
    mkd live "$sid"
    put deleted "$sid" '$RH0L1DY.jpg' 200 photo
    recycle_info "${info}1" 2 30000 'C:\Users\anna\Pictures\holiday 2024.jpg'
    put_file deleted "$sid" '$IH0L1DY.jpg' "${info}1"
    put deleted "$sid" '$RV1ST4.txt' 5000 text
    recycle_info "${info}2" 1 5000 'D:\Old notes\list.txt'
    put_file deleted "$sid" '$IV1ST4.txt' "${info}2"
    mkd deleted "$sid\$RTR1P5/"
    put deleted "$sid\$RTR1P5/" 'day one.txt' 3000 text
    mkd deleted "$sid\$RTR1P5/photos/"
    put deleted "$sid\$RTR1P5/photos/" 'beach.jpg' 120 photo
    recycle_info "${info}3" 2 11000 'C:\Users\anna\Documents\Trip'
    put_file deleted "$sid" '$ITR1P5' "${info}3"
    recycle_info "${info}4" 2 100 'C:\Users\anna\gone.txt'
    put_file deleted "$sid" '$IG0NE00.txt' "${info}4"
    put deleted "$sid" '$RL0NE00.txt' 700 text
    put deleted "$sid" '$RCL1MB.txt' 600 text
    recycle_info "${info}5" 2 600 'C:\..\..\..\escape.txt'
    put_file deleted "$sid" '$ICL1MB.txt' "${info}5"
    # Live, and first in the folder's index: The Sleuth Kit finds no deleted entry in that place.
    put scratch "$sid" '$I0000AA.txt' 100 text
}

fat_test_content() {
    common_content
    fragment /frag/
}

ntfs_test_content() {
    # Made first so that the folder holds the lowest user record, which ntfs-3g hands out
    # again once the folder is deleted.
    mkd deleted /reuse/ reused
    put deleted /reuse/ "orphan one.txt" 2000 text reused-parent
    put deleted /reuse/ "orphan two.bin" 9000 bin reused-parent
    common_content
    ntfs_content
    fragment / # a small folder's index would give its blocks back when B and E go
}

ntfs_content() {
    put deleted / "tiny resident.txt" 300 text
    put live / resident-live.txt 120 text
    put deleted / sparse.bin $((3 * 1024 * 1024)) sparse
    if [ "$CL" -le 4096 ]; then # ntfs-3g compresses only with clusters up to 4 KiB
        mkd live /compressed/
        setfattr -n system.ntfs_attrib_be -v 0x00000800 "$MNT/compressed"
        put live /compressed/ "kept compressed.txt" 307200 text
        put deleted /compressed/ "gone compressed.txt" 307200 text
    fi
}

fat_edges_content() {
    # Names with a character outside the BMP where a surrogate pair straddles a long-name
    # entry's character groups or two entries; U+E000 U+E001 stand for the pair until
    # fixture.py astral patches it in.
    put deleted / $'abcd\uE000\uE001.txt' 500 text
    put deleted / $'abcdefghij\uE000\uE001.txt' 600 text
    put deleted / $'abcdefghijkl\uE000\uE001.txt' 700 text
    mkd deleted $'/folder 01234\uE000\uE001/'
    put deleted $'/folder 01234\uE000\uE001/' "in astral folder.txt" 800 text

    # Two deleted folders whose first clusters go to folders made afterwards: one in another
    # folder, one beside it (short name only, so the new long-named entry lands after it).
    # Nothing new goes to the root afterwards, where it would take their entries.
    fs_mkdir /old/
    put scratch /old/ "inside old.txt" 400 text
    fs_mkdir /SAME/
    mkd live /docs/
    fs_rmtree /old/
    fs_rmtree /SAME/
    mkd live /docs/new/
    mkd deleted /docs/new/sub/
    put live /docs/new/ "live in new.txt" 300 text
    put deleted /docs/new/sub/ "gone in sub.txt" 700 text
    mkd live "/a much longer new folder name/"
    put live "/a much longer new folder name/" kept.txt 200 text
    put deleted "/a much longer new folder name/" dropped.txt 900 text

    # A deleted file in the volume's last clusters.
    put live /docs/ filler.bin $(($(free_bytes) - 3 * CL)) fill
    put deleted /docs/ "at the end.bin" $((3 * CL - 100)) bin
}

attrlist_content() {
    # A file with two names in two folders.
    mkd live /d1/
    mkd live /d2/
    put live /d1/ linked.txt 3000 text
    ln "$MNT/d1/linked.txt" "$MNT/d2/second name.txt"
    printf 'live\tfile\t/d2/\tsecond name.txt\t%s\t\n' "$WORK/src/$N" >>"$MAN"
    # Two files appended to in turn inside the only free space, one cluster at a time: each gets one
    # run per cluster, more than its base record holds, so their runs go on in extension records.
    put scratch / hole.bin $((2 * 1024 * 1024)) text
    fill_volume /
    fs_rm /hole.bin
    local f g
    f=$WORK/src/$((N + 1))
    g=$WORK/src/$((N + 2))
    "${FX[@]}" gen "$f" 512000 $((N + 1)) text
    "${FX[@]}" gen "$g" 512000 $((N + 2)) text
    N=$((N + 2))
    "${FX[@]}" interleave "$CL" "$f" "$MNT/F fragmented.txt" "$g" "$MNT/G fragmented.txt"
    # ntfs-3g moves the file name to an extension record too, and drops it there on deletion.
    printf 'deleted\tfile\t/\tF fragmented.txt\t%s\tname-lost\n' "$f" >>"$MAN"
    printf 'live\tfile\t/\tG fragmented.txt\t%s\t\n' "$g" >>"$MAN"
}

sector_4k_content() {
    # Deleted files whose data lies past the first eighth of the volume, where a reader counting 512-byte
    # sectors in 4096-byte ones stops. Small, so that the image packs into a few KB.
    mkd live /docs/
    put deleted /docs/ notes.txt 9000 text
    put deleted / "tiny resident.txt" 300 text
    put deleted / "Ünïcødé-名前.txt" 900 text
    put deleted / one-byte.bin 1 bin
    mkd deleted /dir1/
    mkd deleted /dir1/dir2/
    put deleted /dir1/dir2/ level2.bin 7000 bin
    put live / "live one.txt" 5000 text
    put deleted / sparse.bin $((3 * 1024 * 1024)) sparse
    mkd live /late/
    put scratch /late/ spacer.bin $((12 * 1024 * 1024)) fill
    put deleted /late/ "past the first eighth.txt" 40000 text
    put live /late/ "live past it.txt" 9000 text
    fs_rm /late/spacer.bin
}

name_extension_content() {
    # A live folder whose file name ntfs-3g moves to an extension record once its named streams fill the
    # base record; its deleted files keep it as their folder.
    local i
    mkd live /sp/
    for i in $(seq 1 60); do setfattr -n "user.stream$i" -v "$(printf '%0200d' "$i")" "$MNT/sp"; done
    put deleted /sp/ "in a folder named elsewhere.txt" 6000 text
    put deleted /sp/ "small one.txt" 200 text
    put live /sp/ "still here.txt" 300 text
}

long_names_content() {
    # Japanese names whose UTF-8 passes, or whose partial name passes, the 255 bytes a Linux target takes
    # (two of them alike up to their last character; mtools writes no longer ones), and folders whose path
    # passes 255 bytes, two of them alike up to past that, the cut falling inside a Japanese character.
    local ja83 ja84 f1 f2 f3
    ja83=$(printf '日%.0s' $(seq 1 83))
    ja84=$(printf '本%.0s' $(seq 1 84))
    f1="folder with a long name $(printf 'x%.0s' $(seq 1 100))"
    f2="second level $(printf 'y%.0s' $(seq 1 111))"
    f3="$(printf '語%.0s' $(seq 1 30)) third"
    put deleted / "$ja83.txt" 2000 text
    put deleted / "${ja84}A.txt" 2100 text
    put deleted / "${ja84}B.txt" 2200 text
    mkd live "/$f1/"
    mkd live "/$f1/$f2/"
    mkd live "/$f1/$f2/$f3 one/"
    mkd live "/$f1/$f2/$f3 two/"
    put deleted "/$f1/$f2/$f3 one/" "deep one.txt" 1500 text
    put deleted "/$f1/$f2/$f3 two/" "deep two.txt" 1600 text
}

format_content() {
    # The root's entries go with the format; what lies in folders stays in free clusters.
    put live / "in the root.txt" 1000 text
    mkd live /Photos/
    put live /Photos/ "holiday picture one.jpg" 30000 jpg
    put live /Photos/ IMG0002.JPG 20000 jpg
    mkd live /Photos/2023/
    put live /Photos/2023/ "birthday party.png" 15000 png
    mkd live "/Work documents/"
    put live "/Work documents/" "report final version.docx" 24000 docx
    put deleted "/Work documents/" "old draft.txt" 3000 text
    mkd live "/Work documents/Projects/"
    mkd live "/Work documents/Projects/plans and notes/"
    put live "/Work documents/Projects/plans and notes/" ideas.txt 5000 text
    put live "/Work documents/Projects/plans and notes/" "a much longer name for a file of notes.txt" 2600 text
    mkd deleted /trash/
    put deleted /trash/ "gone before the format.bin" 7000 bin
}

ntfs_format_content() {
    # Beside format_content: names outside ASCII, a file kept in its record, and a folder deleted before
    # the format whose record is freed with its file's.
    mkd live "/Фото 名前/"
    put live "/Фото 名前/" "снимок ünïcødé 😀.jpg" 40000 jpg
    put live "/Work documents/" "small note.txt" 180 text
    put deleted "/Work documents/" "deleted note.txt" 150 text
}

ntfs_formatted_content() {
    format_content
    ntfs_format_content
}

exfat_format_content() {
    # Beside format_content: names outside ASCII, and a folder of more entries than one cluster holds.
    local i
    mkd live "/Фото 名前/"
    put live "/Фото 名前/" "снимок ünïcødé 😀.jpg" 40000 jpg
    for i in $(seq -w 1 40); do
        put live "/Фото 名前/" "picture number $i with a long name.txt" $((200 + 10#$i * 30)) text
    done
}

orphans_content() {
    # A deleted folder of more entries than its first cluster holds: the walk reads only that
    # cluster (the chain is gone), so the entries in the others are orphans, a subfolder among them.
    local i
    mkd deleted /many/
    for i in $(seq -w 1 24); do
        put deleted /many/ "file number $i with a long name.txt" $((300 + 10#$i * 50)) text
    done
    mkd deleted /many/inner/
    put deleted /many/inner/ "inside the inner folder.txt" 2200 text
    put deleted /many/ "last of many.bin" 4000 bin
    mkd live /kept/
    put live /kept/ "still here.txt" 500 text
}

put_file() { # state folder name source: a real file as it is
    fs_put "$4" "$2" "$3"
    printf '%s\tfile\t%s\t%s\t%s\t\n' "$1" "$2" "$3" "$4" >>"$MAN"
}

# Real files of every format carving knows: samples of forensics-samples-files, and images,
# archives, a book, a database, a program and Matroska files made from them with ImageMagick, zip,
# 7-Zip, gzip, Python, MinGW, flac and mkvmerge.
carve_content() {
    local S=/usr/share/forensics-samples/original-files M=$WORK/$NAME-made
    mkdir -p "$M/book/META-INF" "$M/book/text"
    convert "$S/pic1/debian_logo.png" "$M/logo.gif"
    convert "$S/pic1/debian_logo.png" -background white -flatten "BMP3:$M/logo.bmp"
    convert "$S/pic2/d-debian.png" -resize 50% "$M/logo.webp"
    convert "$S/pic2/d-debian.png" -resize 25% "$M/logo.heic"
    (cd "$S/text1" && zip -q -X "$M/papers.zip" a-text.docx a-text.pdf)
    printf 'application/epub+zip' >"$M/book/mimetype"
    printf '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path="text/book.opf" media-type="application/oebps-package+xml"/></rootfiles></container>' >"$M/book/META-INF/container.xml"
    printf '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0"><metadata/><manifest/><spine/></package>' >"$M/book/text/book.opf"
    (cd "$M/book" && zip -q -X -0 "$M/book.epub" mimetype && zip -q -X -r "$M/book.epub" META-INF text)
    convert "$S/pic1/debian_logo.png" "$M/logo.tif"
    convert "$S/pic1/debian_logo.png" -endian MSB -compress none "$M/logo-msb.tif"
    convert "$S/pic1/debian_logo.png" "$M/logo.psd"
    convert "$S/pic1/debian_logo.png" -colorspace gray "$M/logo.pgm"
    python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("create table photos (name text, taken text)")
db.executemany("insert into photos values (?, ?)", [("photo %d" % i, "2020-09-%02d" % (i % 28 + 1)) for i in range(400)])
db.commit()' "$M/album.sqlite"
    (cd "$S/text1" && 7zz a -bd -bso0 "$M/papers.7z" a-text.odt a-text.pdf)
    gzip -9 -n -c "$S/text2/d-text.odt" >"$M/d-text.odt.gz"
    flac -s -o "$M/deleted.flac" "$S/audio2/deleted.wav"
    mkvmerge -q -o "$M/deleted.mkv" "$S/audio2/deleted.ogg"
    mkvmerge -q --webm -o "$M/deleted.webm" "$S/audio2/deleted.ogg"
    printf '#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n' >"$M/hello.c"
    x86_64-w64-mingw32-gcc -O2 -o "$M/hello.exe" "$M/hello.c"
    mkd live /photos/
    put_file live /photos/ logo.jpg "$S/pic1/debian_logo.jpg"
    put_file live /photos/ phone.jpg "$S/pic1/IMG-20191006-WA0002.jpg"
    put_file live /photos/ camera.jpg "$S/pic1/IMG_1054.JPG"
    put_file live /photos/ logo.png "$S/pic1/debian_logo.png"
    put_file live /photos/ debian.png "$S/pic1/debian.png"
    put_file live /photos/ logo.gif "$M/logo.gif"
    put_file live /photos/ logo.bmp "$M/logo.bmp"
    put_file live /photos/ logo.webp "$M/logo.webp"
    put_file live /photos/ logo.heic "$M/logo.heic"
    put_file live / deleted.wav "$S/audio2/deleted.wav"
    put_file live / a-text.docx "$S/text1/a-text.docx"
    put_file live / a-text.odt "$S/text1/a-text.odt"
    put_file live / a-text.pdf "$S/text1/a-text.pdf"
    put_file live / d-text.pdf "$S/text2/d-text.pdf"
    put_file live / papers.zip "$M/papers.zip"
    put_file live / book.epub "$M/book.epub"
    put_file live /photos/ logo.tif "$M/logo.tif"
    put_file live /photos/ logo-msb.tif "$M/logo-msb.tif"
    put_file live /photos/ logo.psd "$M/logo.psd"
    put_file live /photos/ debian.ppm "$S/pic1/debian.ppm"
    put_file live /photos/ logo.pgm "$M/logo.pgm"
    put_file live / deleted.ogg "$S/audio2/deleted.ogg"
    put_file live / deleted.mp3 "$S/audio2/deleted.mp3"
    put_file live / movie-hello.mpg "$S/movie2/movie-hello.mpeg"
    put_file live / album.sqlite "$M/album.sqlite"
    put_file live / papers.7z "$M/papers.7z"
    put_file live / d-text.odt.gz "$M/d-text.odt.gz"
    put_file live / hello.exe "$M/hello.exe"
    put_file live / deleted.flac "$M/deleted.flac"
    put_file live / deleted.mkv "$M/deleted.mkv"
    put_file live / deleted.webm "$M/deleted.webm"
}

# --- images ---

wanted() { # name
    [ ${#ONLY[@]} = 0 ] || [[ " ${ONLY[*]} " == *" $1 "* ]]
}

begin() { # name
    NAME=$1
    IMG=$WORK/$NAME.img
    MAN=$WORK/$NAME.manifest
    TRUTH=$OUT/$NAME.truth.tsv
    N=0
    : >"$MAN"
    echo "== $NAME"
}

expect_fragmented() {
    if [ "$(awk -F'\t' '$4 == "D fragmented.txt" { print $7 }' "$TRUTH")" != 0 ]; then
        echo "  note: D fragmented.txt stayed in one piece on $NAME (see its truth row)"
    fi
}

finish() {
    fls -rdp "$IMG" >"$OUT/$NAME.fls.txt"
    fsstat "$IMG" >"$OUT/$NAME.fsstat.txt"
    "${FX[@]}" check "$IMG" "$TRUTH"
    gzip -9 -n -c "$IMG" >"$OUT/$NAME.img.gz"
    printf '  %s: %s raw, %s gz, %s-byte clusters, %s rows\n' "$NAME.img.gz" \
        "$(stat -c %s "$IMG")" "$(stat -c %s "$OUT/$NAME.img.gz")" "$CL" "$(($(wc -l <"$TRUTH") - 1))"
    rm -f "$IMG"
}

build_fat() { # name size-KiB fat-bits sectors-per-cluster content [sector-bytes]
    wanted "$1" || return 0
    begin "$1"
    FS=fat CL=$(($4 * ${6:-512})) FAT_BITS=$3
    mkfs.fat -C --invariant -i 5645524c -n VESTREL -F "$3" -s "$4" -S "${6:-512}" "$IMG" "$2" >/dev/null
    "$5"
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    [ "$5" != fat_test_content ] || expect_fragmented
    delete_marked
    [ "$5" != fat_edges_content ] || "${FX[@]}" astral "$IMG" "$TRUTH"
    finish
}

# Filled, then quick-formatted with the same geometry: every old cluster is free, the old
# folders' clusters still hold their entries. The truth is the listing made before the format.
build_fat_formatted() { # name size-KiB fat-bits sectors-per-cluster
    wanted "$1" || return 0
    begin "$1"
    FS=fat CL=$(($4 * 512)) FAT_BITS=$3
    local mkfs=(mkfs.fat --invariant -i 5645524c -n VESTREL -F "$3" -s "$4" -S 512)
    "${mkfs[@]}" -C "$IMG" "$2" >/dev/null
    format_content
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    delete_marked
    "${mkfs[@]}" "$IMG" >/dev/null
    finish_formatted
}

finish_formatted() {
    fls -rdp "$IMG" >"$OUT/$NAME.fls.txt"
    fsstat "$IMG" >"$OUT/$NAME.fsstat.txt"
    gzip -9 -n -c "$IMG" >"$OUT/$NAME.img.gz"
    printf '  %s: %s raw, %s gz\n' "$NAME.img.gz" "$(stat -c %s "$IMG")" "$(stat -c %s "$OUT/$NAME.img.gz")"
    rm -f "$IMG"
}

# The same for NTFS: written with ntfs-3g, then mkntfs -Q. The new master file table lies where the
# old one began and holds 27 records; the old one's user records (64 on) lie past it, in free clusters.
build_ntfs_formatted() { # name size-MiB cluster-bytes [content]
    wanted "$1" || return 0
    begin "$1"
    FS=ntfs CL=$3 FAT_BITS=
    local mkfs=(mkntfs -F -Q -s 512 -c "$CL" -L VESTREL "$IMG")
    truncate -s "${2}M" "$IMG"
    "${mkfs[@]}" >/dev/null 2>&1
    mount_ntfs
    "${4:-ntfs_formatted_content}"
    unmount_ntfs
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    mount_ntfs
    delete_marked
    unmount_ntfs
    "${mkfs[@]}" >/dev/null 2>&1
    finish_formatted
}

# The files written, then the boot sector, the FATs and the root folder zeroed, as on a card whose file
# system is gone: only their content tells where files are. The truth is the listing made before.
build_fat_destroyed() { # name size-KiB fat-bits sectors-per-cluster content
    wanted "$1" || return 0
    begin "$1"
    FS=fat CL=$(($4 * 512)) FAT_BITS=$3
    mkfs.fat -C --invariant -i 5645524c -n VESTREL -F "$3" -s "$4" -S 512 "$IMG" "$2" >/dev/null
    "$5"
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    fsstat "$IMG" >"$OUT/$NAME.fsstat.txt"
    local data
    data=$(awk '/Data Area:/ { print $4 }' "$OUT/$NAME.fsstat.txt")
    dd if=/dev/zero of="$IMG" bs=512 count="$data" conv=notrunc status=none
    gzip -9 -n -c "$IMG" >"$OUT/$NAME.img.gz"
    printf '  %s: %s raw, %s gz\n' "$NAME.img.gz" "$(stat -c %s "$IMG")" "$(stat -c %s "$OUT/$NAME.img.gz")"
    rm -f "$IMG"
}

build_ntfs() { # name size-MiB cluster-bytes content [sector-bytes]
    wanted "$1" || return 0
    begin "$1"
    FS=ntfs CL=$3 FAT_BITS=
    truncate -s "${2}M" "$IMG"
    mkntfs -F -Q -s "${5:-512}" -c "$CL" -L VESTREL "$IMG" >/dev/null 2>&1
    mount_ntfs
    "$4"
    unmount_ntfs
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    mount_ntfs
    if [ "$4" = ntfs_test_content ]; then
        expect_fragmented
        fs_rmtree /reuse/
        unmount_ntfs
        mount_ntfs
        local first=$MAN
        MAN=$WORK/$NAME.after
        : >"$MAN"
        put live / "took the folder record.txt" 300 text # resident: no deleted clusters reused
        MAN=$first
        delete_marked /reuse/
        unmount_ntfs
        "${FX[@]}" truth "$IMG" "$WORK/$NAME.after" "$TRUTH" -a
        if [ "$(awk -F'\t' '$3 == "/" && $4 == "reuse" { print $8 }' "$TRUTH")" != \
             "$(awk -F'\t' '$4 == "took the folder record.txt" { print $8 }' "$TRUTH")" ]; then
            echo "the reuse folder's record was not taken on $NAME" >&2
            exit 1
        fi
    else
        delete_marked
        unmount_ntfs
    fi
    finish
}

# exFAT written by exfat-fuse on a machine in New York (UTC-5 in its stamps' offset field), with a time of
# odd seconds and hundredths.
build_exfat_times() { # name
    wanted "$1" || return 0
    begin "$1"
    FS=exfat CL=4096 FAT_BITS=
    truncate -s 2M "$IMG"
    mkfs.exfat -b 4096 -L VESTREL "$IMG" >/dev/null
    local TZ=America/New_York
    export TZ
    mount_exfat
    put deleted / "written in new york.txt" 3000 text
    put live / "kept in new york.txt" 1000 text
    touch -d "2024-05-06 07:00:01.37" "$MNT/written in new york.txt" "$MNT/kept in new york.txt"
    unmount_exfat
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    mount_exfat
    delete_marked
    unmount_exfat
    finish
}

# An NTFS volume with ext2 written over all of it but its first sector, as mke2fs versions that leave
# sector 0 alone do (today's mke2fs clears it): the NTFS boot sector survives, its master file table does not.
build_ntfs_overwritten() { # name size-MiB
    wanted "$1" || return 0
    begin "$1"
    truncate -s "${2}M" "$IMG" "$WORK/ext2.img"
    mkntfs -F -Q -s 512 -c 4096 -L VESTREL "$IMG" >/dev/null 2>&1
    mke2fs -q -F -t ext2 -L VESTREL "$WORK/ext2.img"
    dd if="$WORK/ext2.img" of="$IMG" bs=512 skip=1 seek=1 conv=notrunc status=none
    rm -f "$WORK/ext2.img"
    finish_formatted
}

# The same for exFAT: written with exfat-fuse, then mkfs.exfat (a quick format) with the same geometry.
build_exfat_formatted() { # name size-MiB cluster-bytes
    wanted "$1" || return 0
    begin "$1"
    FS=exfat CL=$3 FAT_BITS=
    local mkfs=(mkfs.exfat -c "$CL" -L VESTREL "$IMG")
    truncate -s "${2}M" "$IMG"
    "${mkfs[@]}" >/dev/null
    mount_exfat
    format_content
    exfat_format_content
    unmount_exfat
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    mount_exfat
    delete_marked
    unmount_exfat
    "${mkfs[@]}" >/dev/null
    finish_formatted
}

build_exfat() { # name size-MiB cluster-bytes [boundary-bytes [sector-bytes [content]]]
    wanted "$1" || return 0
    begin "$1"
    FS=exfat CL=$3 FAT_BITS=
    local content=${6:-exfat_test_content}
    truncate -s "${2}M" "$IMG"
    # mkfs.exfat takes its sector size from the device it formats.
    local sector=(--sector-size "${5:-512}")
    LOOP=$(losetup -f --show "${sector[@]}" "$IMG")
    mkfs.exfat -c "$CL" ${4:+-b "$4"} -L VESTREL "$LOOP" >/dev/null
    losetup -d "$LOOP"
    LOOP=
    mount_exfat "${sector[@]}"
    "$content"
    unmount_exfat
    "${FX[@]}" truth "$IMG" "$MAN" "$TRUTH"
    [ "$content" != exfat_test_content ] || expect_fragmented
    mount_exfat "${sector[@]}"
    delete_marked
    unmount_exfat
    finish
}

# An MBR disk with two exFAT partitions, of type 0x07 and 0x83. Each partition gets its own truth,
# fls and fsstat files (<name>-<n>.*); the image is <name>.img.gz.
build_exfat_mbr() { # name
    wanted "$1" || return 0
    local disk=$1 part start whole
    begin "$disk"
    whole=$IMG
    truncate -s 24M "$whole"
    sfdisk -q "$whole" <<'TABLE'
label: dos
label-id: 0x56455358
start=2048, size=16384, type=7
size=16384, type=83
TABLE
    for part in 1 2; do
        start=$(($(sfdisk -d "$whole" | awk -v p="$whole$part" '$1 == p { gsub(/,/, ""); print $4 }') * 512))
        local window=(-o "$start" --sizelimit $((16384 * 512)))
        NAME=$disk-$part MAN=$WORK/$disk-$part.manifest TRUTH=$OUT/$disk-$part.truth.tsv N=$((part * 100))
        : >"$MAN"
        FS=exfat CL=4096 FAT_BITS=
        LOOP=$(losetup -f --show "${window[@]}" "$whole")
        mkfs.exfat -L "PART$part" "$LOOP" >/dev/null
        mount.exfat-fuse "$LOOP" "$MNT" >/dev/null
        exfat_partition_content
        unmount_exfat
        LOOP=$(losetup -f --show -r "${window[@]}" "$whole")
        "${FX[@]}" truth "$LOOP" "$MAN" "$TRUTH"
        losetup -d "$LOOP"
        mount_exfat "${window[@]}"
        delete_marked
        unmount_exfat
        LOOP=$(losetup -f --show -r "${window[@]}" "$whole")
        fls -rdp "$LOOP" >"$OUT/$NAME.fls.txt"
        fsstat "$LOOP" >"$OUT/$NAME.fsstat.txt"
        "${FX[@]}" check "$LOOP" "$TRUTH"
        losetup -d "$LOOP"
        LOOP=
    done
    gzip -9 -n -c "$whole" >"$OUT/$disk.img.gz"
    printf '  %s: %s raw, %s gz\n' "$disk.img.gz" "$(stat -c %s "$whole")" "$(stat -c %s "$OUT/$disk.img.gz")"
    rm -f "$whole"
}

build_fat fat12 1440 12 1 fat_test_content
build_fat fat16 8192 16 2 fat_test_content
build_fat fat32 34816 32 1 fat_test_content
build_fat fat16-64k 262144 16 128 fat_test_content
build_ntfs ntfs 8 4096 ntfs_test_content
build_ntfs ntfs-512 8 512 ntfs_test_content
build_ntfs ntfs-64k 16 65536 ntfs_test_content
build_fat fat12-edges 360 12 1 fat_edges_content
build_ntfs ntfs-attrlist 16 512 attrlist_content
build_ntfs ntfs-4k-sector 32 4096 sector_4k_content 4096
build_fat fat12-4k-sector 4096 12 1 fat_test_content 4096
build_fat fat12-long-names 1440 12 1 long_names_content
build_ntfs ntfs-name-ext 8 4096 name_extension_content
build_fat fat16-orphans 8192 16 2 orphans_content
build_fat_formatted fat32-formatted 34816 32 1
build_fat_formatted fat16-formatted 8192 16 2
build_ntfs_formatted ntfs-formatted 16 4096
build_exfat_formatted exfat-formatted 8 4096
build_ntfs_overwritten ntfs-under-ext2 8
build_exfat_times exfat-new-york
build_fat demo-fat32 34816 32 1 demo_content
build_fat preview-fat16 8192 16 2 preview_content
build_ntfs demo-ntfs 8 4096 demo_content
build_exfat exfat 8 4096
build_exfat exfat-128k 24 131072
# Small whole (4 KiB alignment instead of 1 MiB), so that the fuzz target can take it as one input.
build_exfat exfat-small 2 512 4096
build_exfat exfat-4k-sector 8 4096 "" 4096
build_exfat_mbr exfat-mbr
build_fat_destroyed carve-fat16 8192 16 2 carve_content
build_ntfs_formatted carve-ntfs-formatted 16 4096 carve_content
build_exfat preview-exfat 8 4096 "" "" exfat_preview_content
build_fat fat12-case 360 12 1 case_content
build_ntfs recycle-ntfs 8 4096 recycle_bin_content
build_fat recycle-fat32 34816 32 1 recycle_bin_content
echo "total: $(du -cb "$OUT"/*.gz | tail -1 | cut -f1) bytes of compressed images in $OUT"
