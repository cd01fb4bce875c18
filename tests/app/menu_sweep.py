#!/usr/bin/python3
"""Every item of the menu bar chosen on one kind of statement, in one run of the program.

    menu_sweep.py QUANTORA MENUS_RSRC KIND [FIRST_MENU LAST_MENU]

For each item a new notebook gets the statement of KIND (selected as a user would select it),
the item is chosen, and every document window is closed again without saving. Dialogs that
the item opens are cancelled (or acknowledged), choosers and pop-up menus cancelled. The kind
"none" chooses each item on the start window, with no notebook open. The run must end
normally with no sanitizer report and no failed assertion; a failure names the item the
program was at. An item the menus show enabled must do something a user can see: change a
notebook or its selection, open a window, dialog, alert, chooser or pop-up menu, change the
clipboard, a check mark or what animates; the items that did none of these are listed and fail
the run. FIRST_MENU and LAST_MENU narrow the sweep to part of the bar.
"""
import os
import re
import subprocess
import sys
import tempfile

# The statement of each kind: the lines that type it into a new notebook and select it.
KINDS = {
    # Typing leaves the caret in the last leaf: Select Out selects the leaf, twice what holds it.
    "number": ['type "2"', "menu 136 2"],
    "name": ['type "x"', "menu 136 2"],
    "equation": ['type "x=1"', "menu 136 2", "menu 136 2"],
    # A list is a one-row matrix.
    "list": ["menu 158 2", 'type "1,2,3"', "menu 136 2", "menu 136 2"],
    "matrix": ["menu 158 6", 'type "1,2;3,4"', "menu 136 2", "menu 136 2"],
    # A new notebook ends in an empty statement with its placeholder selected.
    "empty": [],
    # No notebook open: the items are chosen on the start window.
    "none": None,
    # Further kinds for longer runs (run only with QUANTORA_SWEEP_ALL_KINDS=1 in the environment):
    # a statement selected whole, a comment being typed, and every statement of a notebook that
    # holds an equation and a named list.
    "statement": ['type "x=1"', "menu 136 6"],
    "comment": ["menu 145 2", 'type "Hi"'],
    "every": ['type "x=1"', "menu 145 1", 'type "y="', "menu 158 1", 'type "1,2"', "menu 136 7"],
}

LONGER_KINDS = ("statement", "comment", "every")
SKIP = 77  # what ctest reads as a test that did not run

# Chosen last or not at all: Quit ends the run.
SKIPPED = {(129, 16)}

REPORTS = ("runtime error", "AddressSanitizer", "LeakSanitizer")


def bar_items(path, first, last):
    """(menu, item, text) of every item of the bar's menus that runs a command."""
    items, menu = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"== MENU (-?\d+) ", line)
            if m:
                menu = int(m.group(1))
                continue
            if menu is None or not (first <= menu <= last or (menu == -16490 and last >= 191)):
                continue
            fields = line.rstrip("\n").split("\t")
            if not fields[0].isdigit() or len(fields) < 2 or fields[1] == "-":
                continue
            if any(a.startswith("sub=") for a in fields[2:]):
                continue
            item = int(fields[0])
            if (menu, item) not in SKIPPED:
                items.append((menu, item, fields[1]))
    return items


def script(kind, items):
    lines = ["answer any cancel", "answer 802 3"]
    for menu, item, text in items:
        lines.append('note "item %d %d %s on a %s"' % (menu, item, text.replace('"', "'"), kind))
        if KINDS[kind] is not None:
            lines.append("menu 129 3")
            lines.extend(KINDS[kind])
        lines.append("menu-effect %d %d" % (menu, item))
        lines.append("effect")
        lines.append("close-all")
    return "\n".join(lines) + "\n"


def main():
    program, menus, kind = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    if kind in LONGER_KINDS and os.environ.get("QUANTORA_SWEEP_ALL_KINDS") != "1":
        print("%s: run with QUANTORA_SWEEP_ALL_KINDS=1" % kind)
        return SKIP
    first, last = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (128, 191)
    items = bar_items(menus, first, last)
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "sweep.qs")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script(kind, items))
        env = dict(os.environ, HOME=work, XDG_STATE_HOME=os.path.join(work, "state"),
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        run = subprocess.run([program, "--headless", "--script", path], cwd=work, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        log = run.stdout.decode("utf-8", "replace")
    notes = re.findall(r"note: (item .*)", log)
    where = notes[-1] if notes else "start-up"
    reports = [r for r in REPORTS if r in log]
    if run.returncode != 0 or reports:
        tail = "\n".join(log.splitlines()[-60:])
        print("FAIL at %s: exit %d%s\n%s" % (where, run.returncode,
                                            ", " + ", ".join(reports) if reports else "", tail))
        return 1
    if len(notes) != len(items):
        print("FAIL: the run reached %d of %d items (last: %s)" % (len(notes), len(items), where))
        return 1
    effects = re.findall(r"effect (-?\d+) (\d+):(.*)", log)
    if len(effects) != len(items):
        print("FAIL: %d items were chosen, %d said what they did" % (len(items), len(effects)))
        return 1
    texts = {(menu, item): text for menu, item, text in items}
    silent = [(int(m), int(i)) for m, i, what in effects if what.strip() == "none"]
    enabled = sum(1 for _, _, what in effects if what.strip() != "disabled")
    if silent:
        print("FAIL: %d of %d enabled items did nothing a user can see on: %s" % (len(silent), enabled, kind))
        for menu, item in silent:
            print("  %s\t%d\t%d\t%s" % (kind, menu, item, texts[(menu, item)]))
        return 1
    print("%d items (%d enabled) on: %s" % (len(items), enabled, kind))
    return 0


if __name__ == "__main__":
    sys.exit(main())
