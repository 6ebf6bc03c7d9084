#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The folders of the platform layer as the compiler sees them.

Reads the build's compile_commands.json and, for every source file of a
folder platform/F, the folders its include directories reach: a root in the
build folder reaches the folders linked into its platform/ (include-roots/),
the source tree reaches everything. Fails when a platform file can reach a
folder of the program (app/, main_window/, preview/, about/), or when the
folders reach each other in a circle (F reaches G, and G reaches F,
directly or through others): then a file could include a header of a folder
that stands on its own.

    platform_includes.py SOURCE-DIR BUILD-DIR
"""

import json
import os
import shlex
import sys

PROGRAM_FOLDERS = ("app", "main_window", "preview", "about")


def include_dirs(arguments):
    """The -I and -isystem folders of a compiler command line, in order."""
    dirs = []
    it = iter(arguments)
    for arg in it:
        for flag in ("-I", "-isystem", "-iquote"):
            if arg == flag:
                dirs.append(next(it, ""))
            elif arg.startswith(flag) and len(arg) > len(flag):
                dirs.append(arg[len(flag):])
    return dirs


def reached_folders(directory, source):
    """The folders of the source tree that `#include "X/..."` can find
    through one include directory, as paths from the top ("platform/files")."""
    real = os.path.realpath(directory)
    everything = {"platform/" + name for name in os.listdir(os.path.join(source, "platform"))}
    if real == source:
        return everything | set(os.listdir(source))
    reached = set()
    if not os.path.isdir(real):
        return reached
    for top in os.listdir(real):
        here = os.path.realpath(os.path.join(real, top))
        if here == os.path.join(source, "platform"):
            reached |= everything
        elif top == "platform" and os.path.isdir(here):
            # A root of its own: its platform/ holds links to the folders it reaches.
            for name in os.listdir(here):
                target = os.path.realpath(os.path.join(here, name))
                if target.startswith(source + os.sep):
                    reached.add(os.path.relpath(target, source))
        elif here.startswith(source + os.sep) and os.path.islink(os.path.join(real, top)):
            reached.add(os.path.relpath(here, source))
    return reached


def circle(reach):
    """A circle of folders each reaching the next, or None."""
    state = {}  # folder -> "open" while its descendants are searched, then "done"
    path = []

    def visit(folder):
        state[folder] = "open"
        path.append(folder)
        for other in sorted(reach.get(folder, ())):
            if state.get(other) == "open":
                return path[path.index(other):] + [other]
            if other not in state:
                found = visit(other)
                if found:
                    return found
        path.pop()
        state[folder] = "done"
        return None

    for folder in sorted(reach):
        if folder not in state:
            found = visit(folder)
            if found:
                return found
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)

    reach = {}   # platform folder -> platform folders it reaches
    faults = []
    for entry in commands:
        file = os.path.realpath(entry["file"])
        relative = os.path.relpath(file, source)
        parts = relative.split(os.sep)
        if len(parts) < 3 or parts[0] != "platform":
            continue
        folder = parts[1]
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        reached = set()
        for directory in include_dirs(arguments):
            reached |= reached_folders(directory, source)
        program = sorted(f for f in reached if f in PROGRAM_FOLDERS)
        if program:
            faults.append(f"{relative} can include headers of {', '.join(program)}")
        reach.setdefault(folder, set()).update(
            f.split("/", 1)[1] for f in reached if f.startswith("platform/") and f != "platform/" + folder)

    if not reach:
        faults.append("no source file of platform/ in compile_commands.json")
    found = circle(reach)
    if found:
        faults.append("the folders reach each other in a circle: " + " -> ".join("platform/" + f for f in found))

    for fault in faults:
        print("platform includes:", fault, file=sys.stderr)
    if faults:
        return 1
    for folder, others in sorted(reach.items()):
        print(f"platform/{folder}: {' '.join(sorted(others)) or '-'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
