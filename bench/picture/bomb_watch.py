#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""bomb_watch.py PID X Y: one load in the running program, from outside.

Waits until the program has used no processor for half a second, notes its
resident memory and resets its peak (/proc/PID/clear_refs), clicks X,Y with
xdotool, then follows the program until the load is over: a message box of
the program's shows, or its processor time has not grown for a second. The
load's end is when the message box was first seen, or when the processor
time last grew. Prints: load_ms peak_bytes_over_before before_bytes
message|shown processor_ms.
"""
import os
import subprocess
import sys
import time

pid, x, y = int(sys.argv[1]), sys.argv[2], sys.argv[3]
TICK = os.sysconf("SC_CLK_TCK")


def processor_ms():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 // TICK


def status(key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024
    return 0


def message_box():
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name",
                            "^Kestrelle Changer 4.0$"], capture_output=True, text=True)
    return bool(found.stdout.strip())


last = processor_ms()
quiet_since = time.monotonic()
while time.monotonic() - quiet_since < 0.5:
    time.sleep(0.05)
    now = processor_ms()
    if now != last:
        last, quiet_since = now, time.monotonic()
before = status("VmRSS:")
with open(f"/proc/{pid}/clear_refs", "w") as f:
    f.write("5")  # VmHWM starts again from VmRSS
first = processor_ms()
subprocess.run(["xdotool", "mousemove", "--sync", x, y], check=True)
subprocess.run(["xdotool", "click", "1"], check=True)
clicked = time.monotonic()
last, busy = first, clicked
shown = None
next_look = clicked
while True:
    now = time.monotonic()
    try:
        used = processor_ms()
    except FileNotFoundError:
        print(f"{(now - clicked) * 1000:.0f} 0 {before} ended 0")
        sys.exit(0)
    if used != last:
        last, busy = used, now
    if shown is None and now >= next_look:
        next_look = now + 0.05
        if message_box():
            shown = time.monotonic()
    if shown is not None and now - shown > 0.3:
        break
    if now - busy > 1.0 and now - clicked > 1.0:
        break
    if now - clicked > 120:
        break
    time.sleep(0.005)
end = shown if shown is not None else busy
print(f"{(end - clicked) * 1000:.0f} {status('VmHWM:') - before} {before} {'message' if shown else 'shown'} {last - first}")
