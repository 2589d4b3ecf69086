#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Reads a running program's accessibility tree as a screen reader does (AT-SPI).

atspi_probe.py PID grid        one line per thumbnail: name TAB checked|unchecked|mixed [TAB focused]
atspi_probe.py PID where NAME  the screen position of the middle of the thumbnail NAME: X SPACE Y
atspi_probe.py PID progress    the progress bar's value and maximum
atspi_probe.py PID watch S     progress values seen during S seconds, one per line
atspi_probe.py PID listitems   the names of the items of every list (tagloupe's listing)
atspi_probe.py PID focus       role and name of each object that has the focus
atspi_probe.py PID texts NAME  the text of every text box of the window named NAME, one per line
atspi_probe.py PID labels NAME the text of every label of the window named NAME (a message box's message)
"""
import sys
import time

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(200):
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    sys.exit(f"no accessible application with process id {pid}")


def descendants(root):
    """Every object below root, breadth first; objects that vanish while being read are skipped."""
    queue = [root]
    while queue:
        obj = queue.pop(0)
        try:
            children = [obj.getChildAtIndex(i) for i in range(obj.childCount)]
        except Exception:
            continue
        for child in children:
            if child is not None:
                yield child
                queue.append(child)


def find_all(root, predicate):
    found = []
    for obj in descendants(root):
        try:
            if predicate(obj):
                found.append(obj)
        except Exception:
            pass
    return found


def find(root, predicate):
    for obj in descendants(root):
        try:
            if predicate(obj):
                return obj
        except Exception:
            pass
    sys.exit("not found in the accessibility tree")


def check_state(obj):
    states = obj.getState()
    if states.contains(pyatspi.STATE_INDETERMINATE):
        return "mixed"
    return "checked" if states.contains(pyatspi.STATE_CHECKED) else "unchecked"


def main():
    pid = int(sys.argv[1])
    what = sys.argv[2]
    app = application(pid)
    if what == "grid":
        grid = find(app, lambda o: o.getRole() == pyatspi.ROLE_LIST and o.name == "Thumbnails")
        for i in range(grid.childCount):
            cell = grid.getChildAtIndex(i)
            line = f"{cell.name}\t{check_state(cell)}"
            if cell.getState().contains(pyatspi.STATE_FOCUSED):
                line += "\tfocused"
            print(line)
    elif what == "where":
        grid = find(app, lambda o: o.getRole() == pyatspi.ROLE_LIST and o.name == "Thumbnails")
        cells = [grid.getChildAtIndex(i) for i in range(grid.childCount)]
        cell = next((c for c in cells if c.name == sys.argv[3]), None)
        if cell is None:
            sys.exit(f"no thumbnail {sys.argv[3]!r} among {[c.name for c in cells]}")
        box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"{box.x + box.width // 2} {box.y + box.height // 2}")
    elif what in ("progress", "watch"):
        bar = find(app, lambda o: o.getRole() == pyatspi.ROLE_PROGRESS_BAR)
        value = bar.queryValue()
        if what == "progress":
            print(f"{value.currentValue:g} {value.maximumValue:g}")
            return
        end = time.monotonic() + float(sys.argv[3])
        last = None
        while time.monotonic() < end:
            current = value.currentValue
            if current != last:
                print(f"{current:g} {value.maximumValue:g}", flush=True)
                last = current
            time.sleep(0.02)
    elif what == "listitems":
        lists = find_all(app, lambda o: o.getRole() == pyatspi.ROLE_LIST)
        for lst in lists:
            for i in range(lst.childCount):
                item = lst.getChildAtIndex(i)
                if item.getRole() == pyatspi.ROLE_LIST_ITEM:
                    print(item.name)
    elif what == "focus":
        for focused in find_all(app, lambda o: o.getState().contains(pyatspi.STATE_FOCUSED)):
            print(f"{focused.getRoleName()}\t{focused.name}")
    elif what in ("texts", "labels"):
        window = None
        for _ in range(100):  # the window's objects appear shortly after the window
            found = [w for w in app if w is not None and w.name == sys.argv[3]]
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if window is None:
            sys.exit(f"no window {sys.argv[3]!r} among {[w.name for w in app if w is not None]}")
        if what == "labels":
            for label in find_all(window, lambda o: o.getRole() == pyatspi.ROLE_LABEL):
                print(label.name)
            return
        for box in find_all(window, lambda o: o.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)):
            try:
                print(box.queryText().getText(0, -1))
            except NotImplementedError:
                pass  # a text role without text to read (a caption drawn by the window frame)
    else:
        sys.exit(f"unknown request {what}")


if __name__ == "__main__":
    main()
