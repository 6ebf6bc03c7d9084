#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The attack set of today's formats (tests/data/malformed/make_bombs.py
# --all: about 160 hostile files of at most 16 MB) against the goal: no
# crash, no load over 2 s, a peak within the memory before plus 1.5 times
# the decoded picture.
#
# First kestrelle-picture, for each file: `info` timed (the load alone) and
# `convert` to a bitmap with its peak resident memory (/usr/bin/time), over
# the peak of converting a 1 x 1 bitmap. Then the installed program on a
# private X session (as the end-to-end cases start it, tests/e2e/lib.sh),
# ten files to a folder beside a small bitmap, ExtraPictures set: each file
# clicked in the file list after the bitmap, timed to the message box or to
# the end of the program's processor use, its peak over the resident memory
# before (bomb_watch.py). The picture's size is the tool's.
#
# Usage: taskset -c 12-14 bench/picture/bomb_set.sh INSTALL-PREFIX [SET-FOLDER]
#   SET-FOLDER: the set, made there when it does not exist (a few minutes;
#   needs cjpeg, jpegtran, tiffcp, cwebp and ImageMagick).
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(realpath "${1:?usage: bomb_set.sh INSTALL-PREFIX [SET-FOLDER]}")
set_folder=$(realpath -m "${2:-${TMPDIR:-/tmp}/kestrelle-bomb-set}")
tool=$prefix/bin/kestrelle-picture
set -- "$prefix"
source "$here/tests/e2e/lib.sh"
[[ -x $tool ]] || { echo "no kestrelle-picture in $prefix/bin"; exit 1; }
if [[ ! -d $set_folder ]]; then
    python3 "$here/tests/data/malformed/make_bombs.py" --all "$set_folder" || exit 1
fi
mapfile -t files < <(find "$set_folder" -maxdepth 1 -type f | sort)

# --- kestrelle-picture -----------------------------------------------------
scratch=$work/tool
mkdir -p "$scratch/windows" "$scratch/runtime"
chmod 700 "$scratch/runtime"
printf '[Kestrelle]\r\nExtraPictures=*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff\r\n' >"$scratch/windows/WIN.INI"
printf 'P3\n1 1\n255\n0 0 0\n' | convert ppm:- "BMP3:$scratch/one.bmp"
timed() {  # timed FILE COMMAND...: "seconds peak_kB status" of the command
    local out=$1 status
    shift
    KESTRELLE_WINDIR=$scratch/windows QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch/runtime \
        timeout 120 /usr/bin/time -o "$scratch/time" -f '%e %M' "$@" >"$out" 2>"$out.err"
    status=$?
    echo "$(tail -n 1 "$scratch/time") $status"
}
read -r _ base_kb _ < <(timed "$scratch/one.out" "$tool" convert "$scratch/one.bmp" "$scratch/out.bmp")
printf '%-58s %9s %7s %8s %9s %8s %6s  %s\n' file bytes load_s convert_s peak+MiB picture ratio outcome
declare -A picture
for f in "${files[@]}"; do
    name=$(basename "$f")
    read -r load _ status < <(timed "$scratch/info" "$tool" info "$f")
    size=$(sed -n 's/^size: //p' "$scratch/info")
    pixels=0
    [[ -n $size ]] && pixels=$((${size%x*} * ${size#*x}))
    picture[$name]=$((pixels * 4))
    read -r convert peak_kb cstatus < <(timed "$scratch/convert" "$tool" convert "$f" "$scratch/out.bmp")
    rm -f "$scratch/out.bmp"
    over=$(((peak_kb - base_kb) / 1024))
    ratio=-
    ((pixels * 4 > 16 << 20)) && ratio=$(awk -v o="$((peak_kb - base_kb))" -v p="$((pixels * 4))" 'BEGIN { printf "%.2f", o * 1024 / p }')
    case $status in
        0) outcome="shown $size" ;;
        1) outcome="refused: $(grep -v XDG_RUNTIME "$scratch/info.err" | head -n 1 | sed 's/^[^:]*: [^:]*: //' | cut -c1-90)" ;;
        124) outcome="FAIL: over 120 s" ;;
        *) outcome="FAIL: status $status" ;;
    esac
    printf '%-58s %9d %7s %8s %9d %8d %6s  %s\n' "$name" "$(stat -c %s "$f")" "$load" "$convert" "$over" \
        $((pixels * 4 >> 20)) "$ratio" "$outcome"
done
echo "(load: kestrelle-picture info; peak+MiB: convert's peak less a 1 x 1 bitmap's; picture: the decoded picture, MiB)"

# --- the program -----------------------------------------------------------
echo
begin_case
viewer_corner() {
    client_image "$viewer" "$shots/viewer.png" || return 1
    pixel "$shots/viewer.png" 4 4
}
shows() { [[ $(viewer_corner) == "$1" ]] || { echo "the viewer shows $(viewer_corner), want $1"; return 1; }; }
no_message() { [[ -z $(xdotool search --all --onlyvisible --pid "$app" --name '^Kestrelle Changer 4\.0$' 2>/dev/null) ]]; }
printf '[Kestrelle]\r\nExtraPictures=*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff\r\n' >"$windir/WIN.INI"
printf '%-58s %8s %9s %8s %6s  %s\n' file load_ms peak+MiB picture ratio outcome
for ((i = 0; i < ${#files[@]}; i += 10)); do
    folder=$drive/p$i
    mkdir -p "$folder"
    convert -size 30x20 xc:'#00a0a0' -type TrueColor "BMP3:$folder/a.bmp"
    entries=()
    for ((j = i; j < i + 10 && j < ${#files[@]}; j++)); do
        name=$(basename "${files[$j]}")
        target=z$((j - i)).${name##*.}
        cp "${files[$j]}" "$folder/$target"
        entries+=("$name:$target")
    done
    start_program "$folder"
    expect_within 300 shows "#00A0A0"
    a11y_dump
    cp "$work/a11y.tsv" "$work/list.tsv"
    for entry in "${entries[@]}"; do
        name=${entry%%:*}
        target=${entry#*:}
        running || { printf '%-58s FAIL: the program ended\n' "$name"; start_program "$folder"; cp "$work/a11y.tsv" "$work/list.tsv"; continue; }
        read -r ax ay aw ah < <(awk -F'\t' '$3 == "list item" && $4 == "a.bmp" {print $5, $6, $7, $8; exit}' "$work/list.tsv")
        read -r x y w h < <(awk -F'\t' -v t="$target" '$3 == "list item" && $4 == t {print $5, $6, $7, $8; exit}' "$work/list.tsv")
        click_at $((ax + aw / 2)) $((ay + ah / 2))
        expect_within 300 shows "#00A0A0"
        read -r ms over _ outcome _ < <(python3 "$here/bench/picture/bomb_watch.py" "$app" $((x + w / 2)) $((y + h / 2)))
        bytes=${picture[$name]}
        ratio=-
        ((bytes > 16 << 20)) && ratio=$(awk -v o="$over" -v p="$bytes" 'BEGIN { printf "%.2f", o / p }')
        verdict=$outcome
        ((ms > 2000)) && verdict="$verdict; FAIL: over 2 s"
        awk -v o="$over" -v p="$bytes" 'BEGIN { exit !(o > 1.5 * p + 16777216) }' && verdict="$verdict; peak over 1.5 x"
        printf '%-58s %8s %9d %8d %6s  %s\n' "$name" "$ms" $((over >> 20)) $((bytes >> 20)) "$ratio" "$verdict"
        if [[ $outcome == message ]]; then
            box=$(xdotool search --all --onlyvisible --pid "$app" --name '^Kestrelle Changer 4\.0$' | head -n 1)
            xdotool windowfocus --sync "$box" key Return 2>/dev/null
            expect_within 100 no_message
        fi
    done
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    rm -rf "$folder"
done
echo "(load_ms: click to the message box or to the end of the program's processor use; peak+MiB: VmHWM over VmRSS before the click; 16 MiB of slack, as hostile_under_x.sh allows)"
