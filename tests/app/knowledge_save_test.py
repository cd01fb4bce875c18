"""Random notebooks with assumptions, every manipulation of the Manipulate menu, Save, reopen:
runs the program headless on a script made here. Each notebook holds a few assumptions about its
names (bounds, a definition) and statements that consult them; it is saved once, then for each
manipulation opened again, every statement selected, the manipulation chosen from its menu, the
result saved, the manipulation undone and that saved too, and the saved result opened again and
saved under another name. The program must end normally (the sanitizers stop it at a freed
statement read) and each result must read back to the very bytes it was saved as.

usage: knowledge_save_test.py PROGRAM [SEED [NOTEBOOKS]]
QUANTORA_KNOWLEDGE_NOTEBOOKS sets the number of notebooks (default: the argument, else 1)."""
import os
import random
import sys
import tempfile

from notebook_pictures import fail, run_headless

# The manipulations of the Manipulate menu and its submenus, (menu, item). The switches, the
# dialogs that set options and the commands that make a table from nothing are left out: they
# derive nothing from the selection.
MANIPULATIONS = (
    [(162, i) for i in range(6, 19)] + [(162, 20)] +
    [(163, 1), (163, 2)] + [(164, i) for i in (1, 2, 3, 4)] + [(165, 7)] +
    [(166, i) for i in (1, 2, 3, 5, 7, 8, 10, 11, 12)] + [(167, 1)] +
    [(168, i) for i in (1, 2, 3)] + [(169, i) for i in (1, 2, 3, 5, 6)] +
    [(170, i) for i in (1, 2, 4, 5)] + [(171, i) for i in range(1, 9)] +
    [(172, i) for i in (2, 4, 5, 6)])

# What the assumptions say: bounds that decide a sign, and equations a manipulation may take
# as a value.
ASSUMPTIONS = ["x>0", "x>=1", "c>0", "y<0", "a=2", "b>0", "z>=0", "x<5", "c>=3", "y>-2"]

# Parts of statements whose simplification asks what is known of their names.
PARTS = ["sqrt(x^2)", "sqrt(c^2*x^2)", "abs(x)", "abs(y)", "sqrt(y^2)", "(sqrt(x))^2", "ln(x*y)",
         "Integral(1/(x^2-c)*d*x)", "Integral(1/(x^2+c)*d*x)", "x^2-c", "a^2+x", "sqrt(z)*sqrt(z)",
         "(x^2)^(1/2)", "sqrt(b*x^2)", "1/sqrt(c)", "abs(c*x)", "x*a+3"]
RELATIONS = ["=", "<", ">"]


def statement(rng):
    """An expression or a relation made of one to three parts."""
    parts = [rng.choice(PARTS) for _ in range(rng.randint(1, 3))]
    text = parts[0]
    for p in parts[1:]:
        text += rng.choice(["+", "*", "-"]) + "(" + p + ")"
    if rng.random() < 0.3:
        text += rng.choice(RELATIONS) + str(rng.randint(-3, 4))
    return text


def ok_answers(resources):
    """An answer line for each dialog of the resource files whose first item is not its OK
    button: its OK (or Yes) button is hit."""
    lines = []
    for name in sorted(os.listdir(resources)):
        if not name.endswith(".rsrc"):
            continue
        dialog, buttons = None, []
        for line in list(open(os.path.join(resources, name), encoding="utf-8")) + ["== END"]:
            if line.startswith("=="):
                if dialog is not None and buttons and buttons[0][0] != 1:
                    ok = [n for n, label in buttons if label in ("OK", "Yes")]
                    if ok:
                        lines.append("answer %d %d" % (dialog, ok[0]))
                words = line.split()
                dialog = int(words[2]) if len(words) > 2 and words[1] == "DITL" else None
                buttons = []
                continue
            fields = line.rstrip("\n").split("\t")
            if dialog is not None and len(fields) >= 4 and fields[1] == "button" and fields[0].isdigit():
                buttons.append((int(fields[0]), fields[3]))
    return lines


def paste(text):
    return ['clipboard "text/plain;charset=utf-8" "%s"' % text, "menu 130 7"]


def notebook_script(rng, name):
    """Lines that type a new notebook of assumptions and statements and save it as name."""
    lines = ["note \"notebook %s\"" % name, "menu 129 3"]
    texts = rng.sample(ASSUMPTIONS, rng.randint(1, 3))
    texts += [statement(rng) for _ in range(rng.randint(2, 4))]
    rng.shuffle(texts)
    for i, text in enumerate(texts):
        # The new notebook's empty statement takes the first; each next one goes after the last.
        if i:
            lines.append("menu 136 6")
        lines += paste(text)
    lines += ["choose-file %s" % name, "menu 129 8", "menu 129 5"]
    return lines, texts


def manipulation_script(base, menu, item, stem):
    return ["note \"%s: %d %d\"" % (base, menu, item),
            "choose-file %s" % base, "menu 129 4", "wait 2",
            "menu 136 7", "menu %d %d" % (menu, item), "wait 3",
            "choose-file %s.vnb" % stem, "menu 129 8",
            "menu 130 1", "wait 1",
            "choose-file %s-undone.vnb" % stem, "menu 129 8",
            "menu 129 5",
            "choose-file %s.vnb" % stem, "menu 129 4", "wait 2",
            "choose-file %s-again.vnb" % stem, "menu 129 8", "menu 129 5"]


def main():
    program = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 20270801
    count = int(os.environ.get("QUANTORA_KNOWLEDGE_NOTEBOOKS", sys.argv[3] if len(sys.argv) > 3 else 1))
    rng = random.Random(seed)
    # Every dialog a manipulation opens is answered with its OK button (alerts: their first item).
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    lines = ["answer any 1"] + ok_answers(resources)
    runs = []
    described = []
    for n in range(count):
        base = "nb%d.vnb" % n
        typed, texts = notebook_script(rng, base)
        lines += typed
        described.append("%s: %s" % (base, " | ".join(texts)))
        for menu, item in MANIPULATIONS:
            stem = "nb%d-%d-%d" % (n, menu, item)
            lines += manipulation_script(base, menu, item, stem)
            runs.append((stem, menu, item, base))
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "knowledge.qs")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chdir(folder)
        run, _ = run_headless(program, script, folder, timeout=100 + 40 * count * len(MANIPULATIONS))
        out = run.stdout.decode(errors="replace") + run.stderr.decode(errors="replace")
        if run.returncode != 0:
            last = [line for line in out.splitlines() if "notebook nb" in line or ".vnb: " in line]
            fail("the program ended with %d after %s\n%s\n%s" % (
                run.returncode, last[-1] if last else "nothing", "\n".join(described), out[-4000:]))
        for stem, menu, item, base in runs:
            for name in (stem + ".vnb", stem + "-undone.vnb", stem + "-again.vnb"):
                if not os.path.exists(name):
                    fail("%s was not saved (%s, menu %d item %d)" % (name, base, menu, item))
            saved = open(stem + ".vnb", "rb").read()
            again = open(stem + "-again.vnb", "rb").read()
            if saved != again:
                fail("%s, menu %d item %d: saved and reopened, it saves differently\n%s\n%s" % (
                    base, menu, item, "\n".join(described), diff(saved, again)))
    print("%d notebooks, %d manipulations each: every one saved, undone and read back" % (
        count, len(MANIPULATIONS)))


def diff(a, b):
    la, lb = a.decode("latin-1").splitlines(), b.decode("latin-1").splitlines()
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d:\n  %s\n  %s" % (i + 1, x, y)
    return "lengths %d and %d lines" % (len(la), len(lb))


if __name__ == "__main__":
    main()
