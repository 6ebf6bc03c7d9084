#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The scaled placements of a 24-megapixel photograph (6000 x 4000 JPEG at
# quality 90, bench/photos/photo_probe make) as a user meets them, measured
# from outside the program: Kestrelle on a private Xvfb of 1920 x 1080 with
# openbox, WIN.INI asking for JPEG files.
#
# The preview: for each of centre (the classic preview, Tile cleared with a
# click), fit and fill (WallpaperStyle 6 and 10 in WIN.INI, which the
# program starts with), a program of its own; each run a click on the
# photograph in the file list timed until two pixels of the viewer are the
# ones that placement shows (bench/app/preview_runs.sh, with the floor, Qt's
# own decode of the file, measured before each click), then a click back on
# a 48 x 32 bitmap. The fit and fill medians are held against the centred
# one: within 1.2 x.
#
# The installation: the photograph previewed as fill, each run a click on
# "Change Kestrelle" through XTEST timed until two pixels of the root window
# (away from the program's windows) are the ones the filled screen shows,
# beside the floor measured just before it in the same run: Qt's decode of
# the file and Qt's smooth scale of it to fill the screen. Within 1.5 x.
#
# Usage: bench/photos/placement_under_x.sh [build folder] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-11}
program=$build/app/kestrelle
clicker=$build/bench/app/preview_probe
probe=$build/bench/photos/photo_probe
export XVFB_LARGEST=1920x1080
source "$here/scripts/private-x-session.sh"
source "$here/bench/app/preview_runs.sh"
require_tools Xvfb openbox xdotool xwininfo xrandr xsetroot
[[ -x $program && -x $clicker && -x $probe ]] || fail "build $program, $clicker and $probe first"
start_x_session
screen_mode 1920 1080 || fail "the screen cannot be set to 1920x1080"

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
"$probe" make "$pics" || fail "the pictures could not be written"
rm -f "$pics/turned.jpg"
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb
# Inside the fitted picture in every placement, away from the box's frame.
watched=(100,40 250,120)
entry[photo]=1 file[photo]=$pics/photo.jpg
decode() { "$probe" decode "$1" 3; }

# preview PLACEMENT STYLE: one program, its runs and their summary.
declare -A medians
preview() {
    local placement=$1 style=$2
    printf '[Kestrelle]\r\nExtraPictures=*.jpg\r\n' >"$work/windows/WIN.INI"
    [[ -n $style ]] && printf '[Desktop]\r\nWallpaperStyle=%s\r\n' "$style" >>"$work/windows/WIN.INI"
    start_program "$pics"
    if [[ $placement == centre ]]; then
        # The Tile check box (2760, 3720 twips) cleared with a click.
        xdotool mousemove $((mx + 189)) $((my + 256)) click 1
        sleep 0.5
    fi
    local width height
    read -r width height < <(xwininfo -id "$viewer" | awk '/^  Width:/ {w=$NF} /^  Height:/ {h=$NF} END {print w, h}')
    read -r -a small < <("$probe" viewcolours "$pics/a.bmp" "$placement" "$width" "$height" "${watched[@]}")
    colours[photo]=$("$probe" viewcolours "$pics/photo.jpg" "$placement" "$width" "$height" "${watched[@]}")
    echo "=== the preview, $placement (viewer $width x $height)"
    floors=() clicks=() ratios=() backs=() shown_kb=()
    warm_up photo
    measure_runs "$runs" decode photo
    print_summary "$runs" "Qt's decode" "$(awk 'BEGIN { printf "%.1f", 6000 * 4000 * 4 / 1048576 }')" photo
    medians[$placement]=$(median "${clicks[photo]}")
    kill "$app"
    wait "$app" 2>/dev/null
}

preview centre ""
preview fit 6
preview fill 10
for placement in fit fill; do
    echo "preview, $placement against centre: $(awk -v a="${medians[$placement]}" -v b="${medians[centre]}" \
        'BEGIN { printf "%.2f x (%s ms against %s ms)", a / b, a, b }')"
done

echo "=== the installation as fill at 1920 x 1080"
printf '[Kestrelle]\r\nExtraPictures=*.jpg\r\n[Desktop]\r\nWallpaperStyle=10\r\n' >"$work/windows/WIN.INI"
start_program "$pics"
read -r width height < <(xwininfo -id "$viewer" | awk '/^  Width:/ {w=$NF} /^  Height:/ {h=$NF} END {print w, h}')
read -r -a shown < <("$probe" viewcolours "$pics/photo.jpg" fill "$width" "$height" "${watched[@]}")
show 1 "${shown[@]}" >/dev/null || fail "the photograph is not previewed as fill"
root_points=(1500,300 1800,900)
read -r -a filled < <("$probe" rootcolours "$pics/photo.jpg" 1920 1080 "${root_points[@]}")
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
# "Change Kestrelle" (120, 2880 twips; 1605 x 735) in the middle.
install() {
    xsetroot -solid '#000000'
    "$clicker" click $((mx + 61)) $((my + 216)) "$root" "${root_points[0]}=${filled[0]}" \
        "${root_points[1]}=${filled[1]}" 20000
}
install >/dev/null || fail "the installation did not show on the root window"
floors_i='' clicks_i='' ratios_i=''
for run in $(seq "$runs"); do
    floor=$("$probe" decodefill "$pics/photo.jpg" 1920 1080 3 | tail -n 2 | sort -g | head -n 1)
    sleep "$pause"
    click=$(install) || fail "run $run: the installation did not show"
    ratio=$(awk -v c="$click" -v f="$floor" 'BEGIN { printf "%.2f", c / f }')
    floors_i+="$floor " clicks_i+="$click " ratios_i+="$ratio "
    echo "run $run: floor (Qt's decode and smooth scale to fill) $floor ms; click to root pixels $click ms ($ratio x)"
done
echo "--- $runs runs, medians (min-max)"
echo "install as fill: floor $(summary "$floors_i") ms; click to root pixels $(summary "$clicks_i") ms;" \
    "ratio $(summary "$ratios_i") x"
echo "RIZOZIRE.BMP: $(identify -format '%wx%h' "$work/windows/RIZOZIRE.BMP" 2>/dev/null)," \
    "$(($(stat -c %s "$work/windows/RIZOZIRE.BMP") / 1024)) KiB"
