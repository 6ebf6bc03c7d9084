# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader sees of Kestrelle, read over AT-SPI (pyatspi): the
main window and the viewer, then the About window opened through the About
button's own press action, then the catalogue shown through its check box's
own action. Each window's tree of roles and names must be the expected one:
every control named once (the icons' caption labels are their names, not
labels of their own), the drive list by what it is with the drive as its
value, folders without the blanks that indent them, no hidden or off-window
control, and two catalogue entries of one name told apart by their folders.

Usage: accessible_tree.py   (DISPLAY and DBUS_SESSION_BUS_ADDRESS set, the
program started in c:\pics, which holds aurora.bmp alone, on a drive c:
whose folder "other" holds another aurora.bmp)
Exit 0 pass, 1 fail."""

import sys
import time

import pyatspi

MAIN = """frame 'Kestrelle 4.0 (tm)'
  combo box 'Drives' = 'c: [drive]'
  list 'Folders'
    list item 'c:\\'
    list item 'pics'
  list 'Files'
    list item 'aurora.bmp'
  push button 'Change Kestrelle'
  push button 'Exit'
  push button 'About' (About Kestrelle)
  push button 'Sink' (Normal window order)
  push button 'Float' (Keep the window on top)
  check box 'Show all usable images on C'
  check box 'Tile'
  check box 'Resizable'"""

# The catalogue in the file list's place, the folder list greyed.
CATALOGUE = """frame 'Kestrelle 4.0 (tm)'
  combo box 'Drives' = 'c: [drive]'
  list 'Folders'
    list item 'c:\\'
    list item 'other'
  list 'All pictures'
    list item 'aurora.bmp in c:\\other'
    list item 'aurora.bmp in c:\\pics'
  push button 'Change Kestrelle'
  push button 'Exit'
  push button 'About' (About Kestrelle)
  push button 'Sink' (Normal window order)
  push button 'Float' (Keep the window on top)
  check box 'Show all usable images on C'
  check box 'Tile'
  check box 'Resizable'"""

VIEWER = """frame 'Image Preview Viewer'
  image 'Desktop preview'"""

ABOUT = """dialog 'About'
  label 'Kestrelle  (tm)'
  label 'TM'
  label 'Version 4.0'
  label '386 Enhanced Mode'
  label 'Math Co-Processor:'
  label '{coprocessor}'
  image 'Kestrelle emblem'
  push button 'OK'"""


def tree(node, depth=0, lines=None, problems=None):
    """The node's roles and names (and descriptions), one a line; a list's
    entries, not a combo box's inner popup. Collects what a person could not
    use."""
    if lines is None:
        lines, problems = [], []
    role = node.getRoleName()
    line = "  " * depth + "%s '%s'" % (role, node.name)
    if role == "combo box":
        try:
            line += " = '%s'" % node.queryText().getText(0, -1)
        except NotImplementedError:
            line += " (no value)"
    if node.description:
        line += " (%s)" % node.description
    lines.append(line)
    if depth > 0 and role != "list item":
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            problems.append("%s '%s' is exposed but not showing" % (role, node.name))
        if not node.name:
            problems.append("a %s has no name" % role)
    if role == "combo box":
        return lines, problems
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            tree(child, depth + 1, lines, problems)
    return lines, problems


def find_frames(wanted, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        frames = {}
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "kestrelle":
                continue
            for i in range(app.childCount):
                frame = app.getChildAtIndex(i)
                if frame is not None:
                    frames[frame.name] = frame
        if all(name in frames for name in wanted):
            return frames
        time.sleep(0.2)
    return None


def check(frame, expected, failures):
    lines, problems = tree(frame)
    got = "\n".join(lines)
    if got != expected:
        failures.append("the tree of '%s' is\n%s\nexpected\n%s" % (frame.name, got, expected))
    failures.extend(problems)


def press(frame, name, role="push button", actions=("press",)):
    for i in range(frame.childCount):
        child = frame.getChildAtIndex(i)
        if child is not None and child.getRoleName() == role and child.name == name:
            action = child.queryAction()
            for a in range(action.nActions):
                if action.getName(a).lower() in actions:
                    return action.doAction(a)
    return False


def wait_for_tree(frame, expected, seconds=15):
    """The frame's tree once it is the expected one (or the last seen)."""
    deadline = time.time() + seconds
    while True:
        lines, _ = tree(frame)
        if "\n".join(lines) == expected or time.time() > deadline:
            return
        time.sleep(0.2)


def main():
    failures = []
    frames = find_frames(["Kestrelle 4.0 (tm)", "Image Preview Viewer"])
    if frames is None:
        print("FAIL: the program's windows never reached the accessibility bus")
        return 1
    check(frames["Kestrelle 4.0 (tm)"], MAIN, failures)
    check(frames["Image Preview Viewer"], VIEWER, failures)

    if not press(frames["Kestrelle 4.0 (tm)"], "About"):
        failures.append("the About button has no press action that works")
    else:
        about = find_frames(["About"], seconds=10)
        if about is None:
            failures.append("pressing About did not open the About window")
        else:
            lines, _ = tree(about["About"])
            coprocessor = "Not Present" if "label 'Not Present'" in "\n".join(lines) else "Present"
            check(about["About"], ABOUT.format(coprocessor=coprocessor), failures)

    main_frame = frames["Kestrelle 4.0 (tm)"]
    if not press(main_frame, "Show all usable images on C", "check box", ("toggle", "press")):
        failures.append("the catalogue's check box has no action that works")
    else:
        wait_for_tree(main_frame, CATALOGUE)
        check(main_frame, CATALOGUE, failures)

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("ok: the main window, the viewer, About and the catalogue expose named controls only, none hidden")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
