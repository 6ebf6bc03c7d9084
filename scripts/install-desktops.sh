#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the real desktops that the conformance suite (tests/desktops/,
# ctest -L desktops) runs headless, from scripts/desktop-packages.txt,
# without their recommended packages. Silent when nothing is missing; as
# root through apt-get, through sudo otherwise. A desktop that is not
# installed is skipped by the suite with the reason, so a failure here
# stops nothing: it is reported and the script exits 0.
# KESTRELLE_SKIP_DESKTOPS=1 skips the step.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list="$here/desktop-packages.txt"

[[ "${KESTRELLE_SKIP_DESKTOPS:-0}" == 1 ]] && exit 0
command -v dpkg-query >/dev/null 2>&1 || {
    echo "install-desktops: not a Debian system; the desktop conformance tests will skip"
    exit 0
}

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')
missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if ((EUID == 0)); then
    apt=(apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    apt=(sudo apt-get)
else
    echo "install-desktops: not root; the desktop conformance tests will skip what is missing: ${missing[*]}"
    exit 0
fi

echo "install-desktops: the wallpaper conformance suite runs the real desktops; installing" \
    "${#missing[@]} packages of $list without their recommendations (about a minute;" \
    "KESTRELLE_SKIP_DESKTOPS=1 leaves them out): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
start=$SECONDS
if ! "${apt[@]}" update -qq || ! "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "install-desktops: the install failed; the desktop conformance tests will skip what is missing"
    exit 0
fi
echo "install-desktops: done in $((SECONDS - start)) s"
