#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a catalogue entry costs in memory: kestrelle-catalogue's peak resident
# memory (GNU time's maximum resident set) over two generated trees of the
# same 1,000 folders, one with 10 pictures a folder and one with 210, so the
# difference is 200,000 listed pictures and nothing else. Prints the medians
# of RUNS runs of each, the bytes per picture, and those beyond the entry's
# own text (the name, two TABs and the folder number: what the list holds
# and the tool prints). Goal: at most 200 bytes a picture beyond its name.
#
# Usage: bench/catalogue/catalogue_memory.sh [BUILD-DIR] [SCRATCH-DIR] [RUNS]
# Run it pinned and alone, e.g.
#   flock /work/bench.lock taskset -c 12 bench/catalogue/catalogue_memory.sh
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
scratch=${2:-${TMPDIR:-/tmp}}
runs=${3:-5}
catalogue="$build/app/kestrelle-catalogue"
[[ -x $catalogue ]] || { echo "build kestrelle-catalogue first"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed"; exit 1; }

trees=$(mktemp -d "$scratch/kestrelle-catalogue-memory.XXXXXX")
trap 'rm -rf "$trees"' EXIT
python3 - "$trees" <<'PY'
import os, struct, sys
root = sys.argv[1]
row = b"\x00\x00\xff" * 2 + b"\x00\x00"
pixels = row * 2
info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
bitmap = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels
for tree, per in (("few", 10), ("many", 210)):
    for f in range(1000):
        folder = os.path.join(root, tree, "folder%04d" % f)
        os.makedirs(folder)
        for p in range(per):
            with open(os.path.join(folder, "picture%07d.bmp" % (f * per + p)), "wb") as out:
                out.write(bitmap)
PY

peak() {  # peak TREE -> the median maximum resident set in KB of RUNS runs
    local tree=$1 values="" i
    "$catalogue" "$trees/$tree" >/dev/null 2>&1  # warm
    for i in $(seq "$runs"); do
        /usr/bin/time -o "$trees/peak" -f %M "$catalogue" "$trees/$tree" >/dev/null 2>&1
        values+="$(tail -1 "$trees/peak") "
    done
    echo "$values" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
few=$(peak few) many=$(peak many)
# The entries' own text: what the tool prints before the empty line.
text() { "$catalogue" "$trees/$1" 2>/dev/null | awk 'NF == 0 { exit } { n += length($0) } END { print n }'; }
few_text=$(text few) many_text=$(text many)
awk -v a="$few" -v b="$many" -v ta="$few_text" -v tb="$many_text" 'BEGIN {
    pictures = 200000
    per = (b - a) * 1024 / pictures
    own = (tb - ta) / pictures
    printf "peak resident: 10,000 pictures %d KB, 210,000 pictures %d KB (medians)\n", a, b
    printf "per listed picture: %.0f bytes, of which its entry text %.1f; beyond it %.0f bytes (goal 200)\n", per, own, per - own
}'
