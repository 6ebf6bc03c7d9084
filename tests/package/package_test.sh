#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: built with dpkg-buildpackage from a
# clean copy of the source tree (the files git knows, as they are in the
# working tree), unpacked with dpkg -x into a scratch folder, and the program
# started from there on a private X server. Checks the package's fields, its
# files, the desktop entry and metainfo as installed, and that the unpacked
# program answers --version, shows its two windows and ends with Exit.
#
# Usage: package_test.sh SOURCE-TREE
# KESTRELLE_PACKAGE_JOBS sets the build's parallelism (default 2).
# Exit 0 pass, 1 fail, 77 skipped (a tool is missing).

set -u
source_tree=$(realpath "${1:?usage: package_test.sh SOURCE-TREE}")

source "$source_tree/scripts/private-x-session.sh"
require_tools dpkg-buildpackage dh dpkg-deb git Xvfb openbox xdotool xprop desktop-file-validate appstreamcli

git -C "$source_tree" rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "SKIP: $source_tree is not a git checkout, so the files to package are not known"
    exit 77
}

# --- a clean copy: what git tracks, with the working tree's contents, so an
# uncommitted change is tested too and no build folder comes along
copy=$work/src/kestrelle
mkdir -p "$copy"
(cd "$source_tree" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
    tar -C "$copy" -xf - || fail "cannot copy the source tree"

jobs=${KESTRELLE_PACKAGE_JOBS:-2}
echo "== dpkg-buildpackage -us -uc -b ($jobs jobs)"
start=$(date +%s)
(cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 || {
    tail -n 25 "$work/build.log"
    fail "dpkg-buildpackage failed"
}
echo "built in $(($(date +%s) - start)) s"
deb=$(ls "$work"/src/kestrelle_*.deb 2>/dev/null | head -n 1)
[[ -n $deb ]] || fail "no package was built: $(ls "$work/src")"

# --- the package's fields
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kestrelle ]] || fail "the package is called $(field Package)"
depends=$(field Depends)
for wanted in fonts-wine qt6-image-formats-plugins libqt6widgets6 libqt6gui6 libqt6dbus6 libx11-6; do
    [[ $depends == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done
recommends=$(field Recommends)
for wanted in libglib2.0-bin mtpaint; do
    [[ $recommends == *"$wanted"* ]] || fail "Recommends lacks $wanted: $recommends"
done
echo "ok: Depends: $depends"

# --- its files, unpacked as dpkg would put them
root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for path in usr/bin/kestrelle usr/bin/kestrelle-picture \
    usr/share/applications/kestrelle.desktop \
    usr/share/metainfo/io.github.kestrelle.kestrelle.metainfo.xml \
    usr/share/man/man1/kestrelle.1.gz usr/share/man/man1/kestrelle-picture.1.gz \
    usr/share/icons/hicolor/scalable/apps/kestrelle.svg \
    usr/share/doc/kestrelle/copyright; do
    [[ -e $root/$path ]] || fail "the package lacks /$path"
done
for size in 16 24 32 48 64 128 256; do
    [[ -e $root/usr/share/icons/hicolor/${size}x${size}/apps/kestrelle.png ]] ||
        fail "the package lacks the ${size}x${size} icon"
done
# Each program comes with its man page.
for tool in "$root"/usr/bin/*; do
    [[ -e $root/usr/share/man/man1/$(basename "$tool").1.gz ]] || fail "$(basename "$tool") has no man page"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
    [[ -e $root/usr/bin/$(basename "$page" .1.gz) ]] || fail "a man page for a program not in the package: $page"
done
# Nothing of the build or the tests comes along.
stray=$(cd "$root" && find . -type f ! -path './usr/bin/*' ! -path './usr/share/*')
[[ -z $stray ]] || fail "files outside /usr/bin and /usr/share: $stray"
report=$(desktop-file-validate "$root/usr/share/applications/kestrelle.desktop" 2>&1) ||
    fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"
report=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $report"
echo "ok: files, desktop entry and metainfo as installed"

# --- the unpacked program, started as a user would
program=$root/usr/bin/kestrelle
version=$("$program" --version) || fail "the unpacked program failed on --version"
[[ $version == "kestrelle 4.0" ]] || fail "--version said: $version"
"$root/usr/bin/kestrelle-picture" info "$source_tree/samples/aurora.bmp" >"$work/info.txt" ||
    fail "the unpacked kestrelle-picture cannot read a sample: $(cat "$work/info.txt")"

start_x_session
mkdir -p "$work/home/pics" "$work/runtime"
chmod 700 "$work/runtime"
cp "$source_tree/samples/aurora.bmp" "$work/home/pics/"
(
    cd "$work/home/pics" || exit 1
    unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY \
        XDG_CONFIG_HOME XDG_DATA_HOME KESTRELLE_DRIVES KESTRELLE_WINDIR QT_QPA_PLATFORM
    export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
    exec "$program"
) >"$work/kestrelle.log" 2>&1 &
pids+=($!)
app=${pids[-1]}
window_of "$app" '^Image Preview Viewer' >/dev/null || fail "the viewer did not appear"
main=$(window_of "$app" '^Kestrelle 4\.0') || fail "the main window did not appear"
# The click goes in once the window manager has taken the window in.
wait_for 300 sh -c "xprop -id $main _NET_FRAME_EXTENTS | grep -q '= '" || fail "openbox did not frame the main window"
# "Exit" (client 120,192 81 x 49)
xdotool mousemove --window "$main" 160 215 click 1
wait_for 50 sh -c "! kill -0 $app 2>/dev/null" || fail "the program did not end on Exit"
wait "$app"
status=$?
((status == 0)) || fail "the program ended with status $status"
echo "ok: the unpacked program showed its windows and ended with Exit"
echo PASS
