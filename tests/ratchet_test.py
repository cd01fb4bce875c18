#!/usr/bin/python3
"""tools/check-names on a small source tree of its own: a folder at its baseline passes and
leaves the baseline alone, a rise fails naming the file and line that added the use, a fall
passes and lowers the baseline, and declarations of the Working... functions are not calls."""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'tools', 'check-names')

KINDS_H = """#define KINDS(K) \\
  K('+', Sum, 0, 0, 50, 348) \\
  K('v', VarRef, 0, 0, 100, 392)
"""
CODES_H = "inline constexpr int32_t kCmdUndo = 0x6111;\n"
COMMAND = """Sel* WorkingSel();
CommandState& WorkingCommand();
void A(Obj** e) {
  if ((*e)->type == '+') Undo(0x6111);
  if (e && WorkingSel()) Select(WorkingSel());
  Metrics.tWidth = Metrics.dOne; SizeTree(Metrics, e);
}
"""


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def run(root):
    r = subprocess.run([sys.executable, TOOL, root], capture_output=True, text=True)
    return r.returncode, r.stdout


def baseline_counts(root):
    out = {}
    for line in open(os.path.join(root, 'tools/names-baseline'), encoding='utf-8'):
        parts = line.split()
        if '\t' not in line and len(parts) == 6 and not line.startswith('#'):
            out[parts[0]] = tuple(int(p) for p in parts[1:])
    return out


def main():
    failures = []

    def expect(cond, what, output=''):
        if not cond:
            failures.append(what + ('\n' + output if output else ''))

    with tempfile.TemporaryDirectory() as root:
        write(root, 'src/expr/kinds.h', KINDS_H)
        write(root, 'src/core/command_codes.h', CODES_H)
        write(root, 'src/commands/a.cpp', COMMAND)
        # One kind compare, one command code, two calls (the two declarations do not count), two
        # uses of the display globals' members, and the globals passed whole once.
        write(root, 'tools/names-baseline', 'commands 1 1 2 2 1\n')
        code, out = run(root)
        expect(code == 0, 'a tree at its baseline passes', out)
        expect(baseline_counts(root)['commands'] == (1, 1, 2, 2, 1), 'the counts at the baseline stay', out)
        recorded = open(os.path.join(root, 'tools/names-baseline'), encoding='utf-8').read()
        expect('working\tsrc/commands/a.cpp\tif (e && WorkingSel()) Select(WorkingSel());' in recorded,
               'the uses are recorded with their line', recorded)

        # A rise names the file and line of the new use, and only that one.
        write(root, 'src/commands/a.cpp', COMMAND + 'void B() {\n  if (WorkingNotebook()) return;\n}\n')
        code, out = run(root)
        expect(code == 1, 'a rise fails', out)
        expect('src/commands/a.cpp:9: added: if (WorkingNotebook()) return;' in out,
               'a rise names the file and line that added it', out)
        expect(out.count('added:') == 1, 'only the added use is named', out)
        expect(baseline_counts(root)['commands'] == (1, 1, 2, 2, 1), 'a rise leaves the baseline as it was', out)

        # A new use of the display globals is a rise of its own column, named by its line.
        write(root, 'src/commands/a.cpp', COMMAND + 'void C(DrawContext& dc) {\n  dc.tWidth = Metrics.dTwo;\n}\n')
        code, out = run(root)
        expect(code == 1 and 'src/commands/a.cpp:9: added: dc.tWidth = Metrics.dTwo;' in out,
               'a new Metrics. use fails naming its line', out)

        # Passing the display globals whole where a context was at hand is a rise of its own column.
        write(root, 'src/commands/a.cpp', COMMAND + 'void D(DrawContext& dc) {\n  DrawTree(Metrics, 0);\n}\n')
        code, out = run(root)
        expect(code == 1 and 'src/commands/a.cpp:9: added: DrawTree(Metrics, 0);' in out,
               'the display globals passed whole fail naming the line', out)

        # A fall passes and lowers the baseline; the lowered baseline then holds.
        write(root, 'src/commands/a.cpp', COMMAND.replace('(*e)->type == \'+\'', 'IsSum(e)'))
        code, out = run(root)
        expect(code == 0, 'a fall passes', out)
        expect(baseline_counts(root)['commands'] == (0, 1, 2, 2, 1), 'a fall lowers the baseline', out)
        write(root, 'src/commands/a.cpp', COMMAND)
        code, out = run(root)
        expect(code == 1 and "src/commands/a.cpp:4: added: if ((*e)->type == '+') Undo(0x6111);" in out,
               'the lowered baseline holds', out)

    for f in failures:
        print('FAILED:', f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
