"""Picture records of notebook files for the picture scripts' checks, read independently of the
program: the PNG of every picture comment, in file order; and the program run on a script."""
import os
import re
import subprocess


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


def run_headless(program, script, folder):
    """Runs the program headless on the script in folder, its state and caches kept there; the
    completed process."""
    env = dict(os.environ)
    for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(folder, name.lower())
    return subprocess.run([program, "--headless", "--script", script], env=env,
                          capture_output=True, timeout=100), env
