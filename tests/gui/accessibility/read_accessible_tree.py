#!/usr/bin/python3
"""Reads a program's accessibility tree as a screen reader does, and checks that every
edit, button and list has a name of its own.

    read_accessible_tree.py PROGRAM_NAME EXPECTED.json -- COMMAND...

Run inside a session with a display and an accessibility bus (see run_with_bus.sh).
EXPECTED.json maps an accessible name to its role name ("text", "push button", "table",
"tree table", ...); each must be found. The names a screen reader would announce for two
different controls must differ, and none may be empty."""

import json
import subprocess
import sys
import time

import pyatspi

NAMED_ROLES = {
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_CHECK_BOX,
}


def find_application(name, deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.3)
    return None


def walk(node, found, depth=0):
    """Every control of a window, shown or not (a pane may be behind another)."""
    if node is None or depth > 40:
        return
    try:
        role = node.getRole()
    except Exception:
        return
    if role in NAMED_ROLES:
        found.append((node.name, node.getRoleName(), node))
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), found, depth + 1)


def walk_shown_windows(app, found):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            walk(window, found)


def main():
    program, expected_file = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    expected = json.load(open(expected_file, encoding="utf-8"))
    child = subprocess.Popen(command)
    failures = []
    try:
        app = find_application(program, time.time() + 30)
        if app is None:
            print(f"{program} never showed on the accessibility bus")
            return 1
        found = []
        deadline = time.time() + 20
        while time.time() < deadline:
            found = []
            walk_shown_windows(app, found)
            if all(any(n == name for n, _, _ in found) for name in expected):
                break
            time.sleep(0.5)
        for name, role, _ in found:
            print(f"  {role:14} {name!r}")
        for name, role in expected.items():
            if not any(n == name and r == role for n, r, _ in found):
                failures.append(f"no {role} named {name!r}")
        names = [n for n, _, _ in found]
        for name in set(names):
            if not name.strip():
                failures.append("a control without a name")
            elif names.count(name) > 1:
                failures.append(f"{names.count(name)} controls named {name!r}")
        # Every text control answers through the text interface (the log viewer too).
        for name, role, node in found:
            if role == "text":
                try:
                    text = node.queryText()
                    print(f"  text of {name!r}: {text.characterCount} characters, caret at {text.caretOffset}")
                except NotImplementedError:
                    failures.append(f"{name!r} does not expose its text")
    finally:
        child.terminate()
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
