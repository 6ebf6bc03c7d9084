#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each program's man page renders without a warning and names every option
# and command the program's own help or usage text names, so the two do not
# drift apart.
#
# Usage: check_man_pages.sh MAN-FOLDER PROGRAM...
# Exit 0 pass, 1 fail, 77 skipped (groff is missing).

set -u
pages=${1:?usage: check_man_pages.sh MAN-FOLDER PROGRAM...}
shift
command -v groff >/dev/null 2>&1 || { echo "SKIP: groff is not installed"; exit 77; }

failed=0
for program in "$@"; do
    name=$(basename "$program")
    page=$pages/$name.1
    if [[ ! -f $page ]]; then
        echo "FAIL: $name has no man page ($page)"
        failed=1
        continue
    fi
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    if [[ -n $warnings ]]; then
        echo "FAIL: $page: $warnings"
        failed=1
    fi
    # The page as a reader sees it, and what the program says of itself
    # when asked for --help (a tool without the option prints its usage).
    text=$(groff -man -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null)
    help=$("$program" --help 2>&1 </dev/null)
    words=$(grep -oE -- '(^|[[:space:]|[])--?[a-z][a-z-]*' <<<"$help" | tr -d ' \t[|' | sort -u)
    # The commands in a usage line: "usage: kestrelle-picture info FILE".
    words+=" "$(grep -oE -- "$name [a-z]+" <<<"$help" | awk '{ print $2 }' | sort -u)
    for word in $words; do
        if ! grep -qF -- "$word" <<<"$text"; then
            echo "FAIL: $page does not name $word, which $name's help names"
            failed=1
        fi
    done
    echo "ok: $name: $(wc -w <<<"$words") options and commands in its man page"
done
exit $failed
