#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each program's man page renders without a warning, its SYNOPSIS is the
# synopsis of the program's own --help line for line (placeholders are
# lower case in the page and upper case in the help, so case is not
# compared, nor runs of blanks), and it names every option and command the
# help names, so the two do not drift apart.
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
    bad=0
    page=$pages/$name.1
    if [[ ! -f $page ]]; then
        echo "FAIL: $name has no man page ($page)"
        failed=1
        continue
    fi
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    if [[ -n $warnings ]]; then
        echo "FAIL: $page: $warnings"
        bad=1
    fi
    # The page as a reader sees it (lines long enough that no synopsis line
    # wraps), and what the program says of itself when asked for --help.
    text=$(groff -man -rLL=250n -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null)
    help=$("$program" --help 2>&1 </dev/null)
    # The synopsis: the help's "Usage:" line and the lines aligned under it;
    # the page's lines between SYNOPSIS and the next heading.
    normalise() { sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//; s/[[:space:]]+/ /g' | grep -v '^$' | tr '[:upper:]' '[:lower:]'; }
    help_synopsis=$(awk '/^Usage: / { sub(/^Usage: /, ""); print; on = 1; next }
        on && /^       [^ ]/ { print; next } { on = 0 }' <<<"$help" | normalise)
    page_synopsis=$(awk '/^SYNOPSIS$/ { on = 1; next } on && /^[A-Z]/ { exit } on { print }' <<<"$text" | normalise)
    if [[ -z $help_synopsis ]]; then
        echo "FAIL: $name --help shows no \"Usage:\" synopsis"
        bad=1
    elif [[ $help_synopsis != "$page_synopsis" ]]; then
        echo "FAIL: the SYNOPSIS of $page is not $name's --help synopsis:"
        diff <(echo "$help_synopsis") <(echo "$page_synopsis") | sed 's/^/    /'
        bad=1
    fi
    words=$(grep -oE -- '(^|[[:space:]|[])--?[a-z][a-z-]*' <<<"$help" | tr -d ' \t[|' | sort -u)
    # The commands in a usage line: "usage: kestrelle-picture info FILE".
    words+=" "$(grep -oE -- "$name [a-z]+" <<<"$help" | awk '{ print $2 }' | sort -u)
    for word in $words; do
        if ! grep -qF -- "$word" <<<"$text"; then
            echo "FAIL: $page does not name $word, which $name's help names"
            bad=1
        fi
    done
    if ((bad)); then
        failed=1
        continue
    fi
    echo "ok: $name: $(wc -l <<<"$help_synopsis") synopsis lines, $(wc -w <<<"$words") options and commands in its man page"
done
exit $failed
