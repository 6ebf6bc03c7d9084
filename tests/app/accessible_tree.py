# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader sees of Kestrelle, read over AT-SPI (pyatspi): the
main window and the viewer, then the About window opened through the About
button's own press action. Each window's tree of roles and names must be
the expected one: every control named, no hidden or off-window control.

Usage: accessible_tree.py   (DISPLAY and DBUS_SESSION_BUS_ADDRESS set, the
program started with its start folder holding aurora.bmp alone)
Exit 0 pass, 1 fail."""

import sys
import time

import pyatspi

MAIN = """frame 'Kestrelle 4.0 (tm)'
  combo box 'c: [drive]' (Drives)
  list 'Folders'
    list item 'c:\\'
    list item '  pics'
  list 'Files'
    list item 'aurora.bmp'
  push button 'Change Kestrelle'
  push button 'Exit'
  push button 'About' (About Kestrelle)
  push button 'Sink' (Normal window order)
  push button 'Float' (Keep the window on top)
  label 'About'
  label 'Sink'
  label 'Float'
  check box 'Show all usable images on C'
  check box 'Tile'
  check box 'Resizable'"""

VIEWER = """frame 'Image Preview Viewer'
  image 'Desktop preview'"""

ABOUT = """frame 'About'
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


def press(frame, name):
    for i in range(frame.childCount):
        child = frame.getChildAtIndex(i)
        if child is not None and child.getRoleName() == "push button" and child.name == name:
            action = child.queryAction()
            for a in range(action.nActions):
                if action.getName(a).lower() == "press":
                    return action.doAction(a)
    return False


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

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("ok: the main window, the viewer and About expose named controls only, none hidden")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
