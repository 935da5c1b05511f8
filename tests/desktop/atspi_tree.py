#!/usr/bin/python3
# Prints the accessibility tree a screen reader reads (AT-SPI), one entry a line:
# depth, role and name, tab-separated. Run on the session bus of the program read.
import sys

import pyatspi


def walk(entry, depth):
    if depth > 30:
        return
    try:
        role, name = entry.getRoleName(), entry.name
    except Exception:
        return
    print("%d\t%s\t%s" % (depth, role, name.replace("\n", " ")))
    for i in range(entry.childCount):
        walk(entry.getChildAtIndex(i), depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    walk(desktop.getChildAtIndex(i), 0)
sys.stdout.flush()
