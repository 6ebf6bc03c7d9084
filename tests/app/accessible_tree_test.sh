#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a screen reader meets it: on a private X server and a
# private session bus, with the accessibility bus that at-spi2-core starts
# on it and the screen reader's switch set as a screen reader sets it, the
# tree of both windows, of the About window and of the catalogue is read
# over AT-SPI.
#
# Usage: accessible_tree_test.sh path/to/kestrelle
# Exit 0 pass, 1 fail, 77 skipped (a tool is missing).

set -u
program=$(realpath "${1:?usage: accessible_tree_test.sh path/to/kestrelle}")
here=$(cd "$(dirname "$0")" && pwd)
samples=$(cd "$here/../../samples" && pwd)

source "$here/../../scripts/private-x-session.sh"
require_tools Xvfb openbox dbus-daemon dbus-send
# Debian's python3 is the one python3-pyatspi installs into.
python=
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import pyatspi" >/dev/null 2>&1; then
        python=$candidate
        break
    fi
done
[[ -n $python ]] || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
start_x_session
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || fail "no private session bus"

# What a screen reader does when it starts: the accessibility bus comes up
# on the session bus, and the switch tells toolkits to expose their windows.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null ||
    fail "the accessibility bus did not start"

mkdir -p "$work/drive/pics" "$work/drive/other" "$work/windows"
cp "$samples/aurora.bmp" "$work/drive/pics/"
cp "$samples/aurora.bmp" "$work/drive/other/"
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb
(cd "$work/drive/pics" && exec "$program") >"$work/kestrelle.log" 2>&1 &
pids+=($!)

"$python" "$here/accessible_tree.py" || fail "the accessible tree is not what a screen reader needs"
