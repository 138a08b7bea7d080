# SPDX-License-Identifier: GPL-3.0-or-later
"""Walks the accessibility tree of a program's windows on the AT-SPI bus and fails on an
interactive control that a screen reader cannot name: no name, a name padded with blanks, or the
name of another control of the same window (as when a field is called after its group box).

Usage: a11y_walk.py APP WINDOW-TITLE... [--click BUTTON] [--rule NAME]
  APP           the application's name on the bus
  WINDOW-TITLE  the beginning of each window's name that must be there and is walked
  --click       first presses the button of that name in the first window (shows the second)
  --rule        the first window's name must say that it shows the rule NAME
Prints one line per fault and exits 1 when there is any."""
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LINK,
}
# Their text is their name, and what a control's name is taken from (a buddy).
LABELS = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_CAPTION}


def descendants(node, path=""):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        here = f"{path}/{child.getRoleName()}[{i}]"
        yield child, here
        yield from descendants(child, here)


def find_app(name, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def find_window(app, title, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.name.startswith(title):
                return w
        time.sleep(0.2)
    return None


def check_window(window):
    faults = []
    nodes = list(descendants(window))
    names = {}  # name -> paths of the non-label objects that carry it
    for node, path in nodes:
        if node.name and node.getRole() not in LABELS:
            names.setdefault(node.name, []).append(path)
    for node, path in nodes:
        if node.getRole() not in INTERACTIVE:
            continue
        name = node.name
        where = f"{window.name!r}{path}"
        if not name.strip():
            faults.append(f"{where}: a {node.getRoleName()} without a name")
        elif name != name.strip() or "  " in name:
            faults.append(f"{where}: the name {name!r} is padded")
        elif len(names.get(name, [])) > 1:
            others = [p for p in names[name] if p != path]
            faults.append(f"{where}: the name {name!r} is also that of {', '.join(others)}")
    return faults, len(nodes)


def main(argv):
    click = rule = None
    args = []
    it = iter(argv)
    for a in it:
        if a == "--click":
            click = next(it)
        elif a == "--rule":
            rule = next(it)
        else:
            args.append(a)
    app_name, titles = args[0], args[1:]
    app = find_app(app_name)
    if app is None:
        print(f"no application {app_name!r} on the accessibility bus")
        return 1
    first = find_window(app, titles[0])
    if first is None:
        print(f"no window {titles[0]!r}")
        return 1
    if click:
        buttons = [n for n, _ in descendants(first)
                   if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == click]
        if not buttons:
            print(f"no button {click!r}")
            return 1
        buttons[0].queryAction().doAction(0)
    faults = []
    for title in titles:
        window = find_window(app, title)
        if window is None:
            faults.append(f"no window {title!r}")
            continue
        found, count = check_window(window)
        print(f"{window.name!r}: {count} objects walked")
        faults += found
    if rule is not None and f"«{rule}»" not in first.name:
        faults.append(f"the window {first.name!r} does not say it shows the rule {rule!r}")
    for f in faults:
        print("FAULT:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
