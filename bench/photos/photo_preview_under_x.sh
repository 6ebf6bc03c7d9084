#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Previewing a 24-megapixel photograph as a user meets it, measured from
# outside the program: Kestrelle on a private Xvfb with openbox, WIN.INI
# asking for JPEG files ([Kestrelle] ExtraPictures=*.jpg), in a folder of a
# 48 x 32 bitmap (a.bmp, shown at start), a 6000 x 4000 JPEG (photo.jpg, a
# photograph-like picture at quality 90) and the same JPEG with EXIF
# orientation 6 (turned.jpg, shown 4000 x 6000). Each run, for each JPEG:
# the floor, a pause (bench/app/preview_runs.sh), then a click on its name in
# the file list through XTEST timed until the viewer's pixels are the
# picture's (bench/app/preview_probe reads two of them every half
# millisecond), the resident memory while it shows (/proc), then a click on
# a.bmp timed the same way.
#
# The floor is Qt's own decode of the same file (QImageReader, orientation
# applied), the faster of two decodes in a process that has decoded it once
# already, measured in the same run just before the click. One click on each
# picture before the runs warms the program up likewise.
#
# Usage: bench/photos/photo_preview_under_x.sh [build folder] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-15}
program=$build/app/kestrelle
clicker=$build/bench/app/preview_probe
probe=$build/bench/photos/photo_probe
source "$here/scripts/private-x-session.sh"
source "$here/bench/app/preview_runs.sh"
require_tools Xvfb openbox xdotool xwininfo
[[ -x $program && -x $clicker && -x $probe ]] || fail "build $program, $clicker and $probe first"
start_x_session

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
"$probe" make "$pics" || fail "the pictures could not be written"
printf '[Kestrelle]\r\nExtraPictures=*.jpg\r\n' >"$work/windows/WIN.INI"
# a.bmp's colour, away from the box's frame.
small=(20A040 20A040)
read -r -a photo < <("$probe" colours "$pics/photo.jpg" "${watched[@]}")
read -r -a turned < <("$probe" colours "$pics/turned.jpg" "${watched[@]}")
[[ ${#photo[@]} == 2 && ${#turned[@]} == 2 ]] || fail "the pictures' colours could not be read"
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb
entry[photo]=1 colours[photo]="${photo[*]}" file[photo]=$pics/photo.jpg
entry[turned]=2 colours[turned]="${turned[*]}" file[turned]=$pics/turned.jpg
decode() { "$probe" decode "$1" 3; }

start_program "$pics"
warm_up photo turned
measure_runs "$runs" decode photo turned
print_summary "$runs" "Qt's decode" "$(awk 'BEGIN { printf "%.1f", 6000 * 4000 * 4 / 1048576 }')" photo turned
