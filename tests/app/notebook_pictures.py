"""Picture records of notebook files for the picture scripts' checks, read independently of the
program: the PNG of every picture comment, in file order; the program run on a script; and the
rows of text and of highlight in a window dump."""
import os
import re
import subprocess
import sys
import tempfile

HIGHLIGHT = (181, 213, 255)  # the headless window's selection colour
TEXT_LEFT = 30  # right of the statement icons
SCROLL_BAR = 20  # the scroll bars along the right and bottom edges


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def base85(chunks):
    digits = "".join(chunks)
    out = bytearray()
    for i in range(0, len(digits) - len(digits) % 5, 5):
        value = 0
        for c in digits[i:i + 5]:
            value = value * 85 + ord(c) - 33
        out += value.to_bytes(4, "big")
    return bytes(out)


def png_records(path):
    """The PNG record of every picture in a notebook file, in file order."""
    text = open(path, "rb").read().decode("latin-1")
    found = []
    for start in [m.end() for m in re.finditer(r"`g", text)]:
        chunks = re.split(r"\|\r?\n[ \t]*\|", text[start:])
        i = 1
        while i < len(chunks) and not chunks[i].startswith("3"):
            i += 2 if chunks[i].startswith("1") else 1
        data = []
        for chunk in chunks[i + 1:]:
            if not chunk or any(c < "!" or c > "u" for c in chunk):
                break
            data.append(chunk)
        found.append(base85(data))
    return found


def put_int(value):
    """A number in the compact form of notebook files."""
    magnitude = -value if value < 0 else value
    if magnitude < 32:
        return chr((value & 63) + 32)
    groups = next(g for g, limit in ((2, 2048), (3, 131072), (4, 8388608), (5, 536870912), (6, 1 << 32))
                  if magnitude < limit)
    return chr(ord("a") + groups - 1) + "".join(chr(((value >> (6 * g)) & 63) + 32)
                                                for g in range(groups - 1, -1, -1))


def with_picture(notebook, png, width, height):
    """The text of a notebook whose first picture is replaced by png, width x height points,
    written as the program writes a picture: its size record, its PNG record, its end."""
    separator = "|\n  |"
    size = put_int(width) + put_int(height) + put_int(0) + put_int(-1) + put_int(-1)
    data = png + b"\0" * (-len(png) % 4)
    words = []
    for i in range(0, len(data), 4):
        value, digits = int.from_bytes(data[i:i + 4], "big"), ""
        for _ in range(5):
            digits, value = chr(value % 85 + 33) + digits, value // 85
        words.append(digits)
    lines = ["".join(words[i:i + 12]) for i in range(0, len(words), 12)]
    record = ("`g" + separator + "1" + put_int(len(size)) * 2 + separator + size + separator +
              "3" + put_int(5 * len(words)) + put_int(len(png)) + separator +
              separator.join(lines) + separator + "9}")
    return re.sub(r"`g\|\r?\n  \|1.*?\|9\}", lambda _: record, notebook, count=1, flags=re.S)


def base85_word(value):
    digits = ""
    for _ in range(5):
        digits, value = chr(value % 85 + 33) + digits, value // 85
    return digits


def write_with_pixels16(path, notebook, width, height, pixels):
    """Writes to path the text of a notebook whose first picture is replaced by one of 16-bit
    pixels (an older notebook's form), width x height points: its size record, its pixel
    record, its end. pixels is the record's bytes as stored, or a 4-byte word repeated over
    the whole record; the record is written a line at a time, so that it may be far larger
    than this process would want to hold."""
    separator = "|\n  |"
    size = put_int(width) + put_int(height) + put_int(0) + put_int(-1) + put_int(-1)
    length = 2 * width * height
    words = (length + 3) // 4
    match = re.search(r"`g\|\r?\n  \|1.*?\|9\}", notebook, flags=re.S)
    with open(path, "w", encoding="latin-1", newline="") as out:
        out.write(notebook[:match.start()])
        out.write("`g" + separator + "1" + put_int(len(size)) * 2 + separator + size + separator +
                  "2" + put_int(5 * words) + put_int(length) + separator)
        if len(pixels) == 4:
            word = base85_word(int.from_bytes(pixels, "little"))
            line = word * 12
            full, rest = divmod(words, 12)
            block = (line + separator) * 4096
            for _ in range(full // 4096):
                out.write(block)
            out.write((line + separator) * (full % 4096))
            if rest:
                out.write(word * rest + separator)
        else:
            data = pixels + b"\0" * (-len(pixels) % 4)
            digits = [base85_word(int.from_bytes(data[i:i + 4], "little")) for i in range(0, len(data), 4)]
            out.write(separator.join("".join(digits[i:i + 12]) for i in range(0, len(digits), 12)) + separator)
        out.write("9}" + notebook[match.end():])


def run_headless(program, script, folder, timeout=100):
    """Runs the program headless on the script in folder, its state and caches kept there; the
    completed process. A run longer than timeout seconds fails."""
    env = dict(os.environ)
    for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(folder, name.lower())
    return subprocess.run([program, "--headless", "--script", script], env=env,
                          capture_output=True, timeout=timeout), env


def run_script(program, script, folder):
    """Runs the program headless on the script with folder as the working folder; a run that does
    not end with 0 fails the check, with the end of what the program printed."""
    os.chdir(folder)
    run, _ = run_headless(program, script, folder)
    if run.returncode != 0:
        fail("the program ended with %d: %s%s" % (run.returncode, run.stdout.decode(errors="replace")[-2000:],
                                                  run.stderr.decode(errors="replace")[-2000:]))
    return run


def check_saved_files(check, convert):
    """The main of a test that runs the program (argv 1) headless on a script (argv 2) in a fresh
    folder, then checks each saved file named FILE:ARG in the other arguments with
    check(FILE, convert(ARG))."""
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        run_script(program, script, folder)
        for spec in sys.argv[3:]:
            path, arg = spec.rsplit(":", 1)
            check(path, convert(arg))


def bands(rows):
    """Runs of consecutive row numbers as (first, last)."""
    out = []
    for y in rows:
        if out and y == out[-1][1] + 1:
            out[-1] = (out[-1][0], y)
        else:
            out.append((y, y))
    return out


def text_and_highlight(image, right):
    """The rows holding dark ink and the rows holding the highlight colour, between the statement
    icons and column right (short of the scroll bar), above the bottom scroll bar."""
    w, h = image.size
    pixels = image.load()
    columns = range(TEXT_LEFT, min(right, w - SCROLL_BAR))
    ink = [y for y in range(h - SCROLL_BAR) if any(sum(pixels[x, y]) < 300 for x in columns)]
    lit = [y for y in range(h - SCROLL_BAR) if any(pixels[x, y] == HIGHLIGHT for x in columns)]
    return ink, lit
