"""The program's own tables and rules, asked of the program itself, so that a
test holds no copy of them: qb_product_tables (tests/product), built from the
program's headers and libraries, prints every text, the window's layout and
fonts, the presets, and answers questions (the converter's line for a
request, the output name, a shift's label, its preset row, its ratio).

It runs under Wine on the tests' own prefix (scripts/wine-run.sh), no bench
needed; the tables are kept beside the probe until it is built again.
Location: QB_PRODUCT_TABLES (CTest sets it), else the windows build's.

What a test compares with these is the live program, read back under Wine:
a table that creation or a rule did not follow still fails the test."""

import fcntl
import functools
import json
import os
import subprocess

SOURCE_DIR = os.environ.get("QB_SOURCE_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class ProductError(Exception):
    pass


def _exe():
    exe = os.environ.get("QB_PRODUCT_TABLES") or os.path.join(
        SOURCE_DIR, "build", "windows", "product", "qb_product_tables.exe")
    if not os.path.isfile(exe):
        raise ProductError("no qb_product_tables at %r: build the windows preset" % exe)
    return exe


def _run(args):
    wine_run = os.path.join(SOURCE_DIR, "scripts", "wine-run.sh")
    done = subprocess.run(["bash", wine_run, _exe()] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        raise ProductError("qb_product_tables %s: exit %d: %s"
                           % (" ".join(args[:3]), done.returncode, done.stderr.decode(errors="replace")))
    return json.loads(done.stdout.decode("utf-8"))


@functools.lru_cache(maxsize=None)
def tables():
    """Everything the probe prints without a question, kept beside it."""
    exe = _exe()
    kept = exe + ".json"
    with open(kept + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isfile(kept) and os.path.getmtime(kept) >= os.path.getmtime(exe):
            with open(kept, encoding="utf-8") as f:
                return json.load(f)
        got = _run([])
        with open(kept + ".tmp", "w", encoding="utf-8") as f:
            json.dump(got, f, ensure_ascii=False)
        os.replace(kept + ".tmp", kept)
        return got


def text(name):
    """A text of texts.h by its name there (kNoInputText)."""
    return tables()["texts"][name]


def _hex(s):
    return s.encode("utf-8", "surrogatepass").hex()


_answers = {}


def ask(*questions):
    """Answers to questions, each a tuple (kind, args...); asked at once, and
    each kept, since a question costs a Wine start."""
    missing = [q for q in questions if q not in _answers]
    if missing:
        args = []
        for q in missing:
            kind, rest = q[0], q[1:]
            args.append(kind)
            args += [_hex(a) if isinstance(a, str) else "%d" % a for a in rest]
        for q, a in zip(missing, _run(["ask"] + args)):
            _answers[q] = a
    return [_answers[q] for q in questions]


# Shifts whose answers are asked together at the first of them.
_COMMON_SHIFTS = range(-130, 131)


def _shift_answer(kind, shift):
    if (kind, shift) not in _answers and shift in _COMMON_SHIFTS:
        ask(*[(kind, s) for s in _COMMON_SHIFTS])
    return ask((kind, shift))[0]


def label(shift):
    """The pitch display's text for a shift ("+0", "-5")."""
    return _shift_answer("label", shift)


def field_text(shift):
    """The custom-value field's text for a shift ("0", "-5")."""
    return _shift_answer("field", shift)


def preset_row(shift):
    """The preset row that shows a shift; 0 for one no row names."""
    return _shift_answer("row", shift)


def ratio(shift):
    """The pitch ratio's text in the converter's line."""
    return _shift_answer("ratio", shift)


def output_name(input_path, shift):
    """The output name the program derives from an input path."""
    return ask(("name", input_path, shift))[0]


def command_line(input_path, output_path, shift):
    """The converter's line for a request of full paths, for an input that
    needs nothing of its own (what the job builds after its probe)."""
    return ask(("line", input_path, output_path, shift))[0]


def code_text(code):
    """A result code as the messages write it."""
    return ask(("code", code))[0]


def failure_text(code):
    """The report of a result code that has no message of its own."""
    return ask(("failure", code))[0]
