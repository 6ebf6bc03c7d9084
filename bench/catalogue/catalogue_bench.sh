#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue walk against its yardsticks on one generated tree (about
# 20,000 folders and 300,000 files, 2 % pictures; make_tree.py), warm, the
# three commands taken in turn for RUNS rounds: kestrelle-catalogue, find
# with the five picture patterns, and the minimal readdir walker. Prints each
# one's median wall time and the ratios, and checks that kestrelle-catalogue
# prints exactly what the minimal walker (written apart from the project)
# prints.
#
# Usage: bench/catalogue/catalogue_bench.sh [BUILD-DIR] [TREE] [RUNS]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
tree=${2:-${TMPDIR:-/tmp}/kestrelle-catalogue-tree}
runs=${3:-7}
catalogue="$build/app/kestrelle-catalogue"
walker="$build/bench/catalogue/minimal_walker"
[[ -x $catalogue && -x $walker ]] || { echo "build kestrelle-catalogue and minimal_walker first"; exit 1; }
[[ -d $tree ]] || python3 "$here/bench/catalogue/make_tree.py" "$tree"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$catalogue" "$tree" >"$out/catalogue" 2>/dev/null
"$walker" "$tree" >"$out/walker"
if cmp -s "$out/catalogue" "$out/walker"; then
    echo "output: kestrelle-catalogue prints what the minimal walker prints ($(grep -c . "$out/walker") lines)"
else
    echo "output: DIFFERENT from the minimal walker's"; diff "$out/catalogue" "$out/walker" | head
    exit 1
fi

ms() {  # ms COMMAND... -> wall milliseconds, output thrown away
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
find_pictures() {
    find "$tree" -type f \( -iname '*.bmp' -o -iname '*.ico' -o -iname '*.wmf' -o -iname '*.rle' -o -iname '*.dib' \)
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
k="" f="" w=""
ms "$catalogue" "$tree" >/dev/null; ms find_pictures >/dev/null; ms "$walker" "$tree" >/dev/null  # warm
for run in $(seq "$runs"); do
    k+="$(ms "$catalogue" "$tree") "
    f+="$(ms find_pictures) "
    w+="$(ms "$walker" "$tree") "
done
km=$(echo "$k" | median) fm=$(echo "$f" | median) wm=$(echo "$w" | median)
echo "kestrelle-catalogue $km ms, find $fm ms, minimal walker $wm ms (medians of $runs, in turn)"
awk -v k="$km" -v f="$fm" -v w="$wm" 'BEGIN { printf "kestrelle-catalogue / find %.2f (goal 0.5), / minimal walker %.2f (goal 1.5)\n", k / f, k / w }'
