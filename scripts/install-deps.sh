#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are not installed yet: those of
# scripts/packages.txt (building and running the program), and with --tests
# those of scripts/test-packages.txt too (the tests, benchmarks, fuzzing and
# packaging checks). Says nothing and changes nothing when none is missing,
# so it is safe to run before every build. Runs apt-get directly as root,
# through sudo otherwise. KESTRELLE_SKIP_DEPS=1 skips the step altogether.
#
# Usage: install-deps.sh [--tests]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists=("$here/packages.txt")
case ${1:-} in
"") ;;
--tests) lists+=("$here/test-packages.txt") ;;
*)
    echo "usage: install-deps.sh [--tests]" >&2
    exit 2
    ;;
esac

[[ "${KESTRELLE_SKIP_DEPS:-0}" == 1 ]] && exit 0

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "install-deps: dpkg-query not found; this step knows only Debian and its derivatives." >&2
    echo "install-deps: install the packages of ${lists[*]} by hand, then set KESTRELLE_SKIP_DEPS=1." >&2
    exit 1
fi

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$')

missing=()
for package in "${wanted[@]}"; do
    # One line per installed architecture; "installed" on any of them will do.
    if ! dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed; then
        missing+=("$package")
    fi
done

((${#missing[@]} == 0)) && exit 0

if ((EUID == 0)); then
    apt=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
    apt=(sudo apt-get)
else
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: not root and no sudo; install them as root: apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq "${missing[@]}"
