"""The measured blocks of docs/performance.md. scripts/perf.sh writes each
block between its two marker lines and nothing else, so the hand-written
sections around the blocks stay as they are:

    <!-- perf.sh writes from here: NAME -->
    ...
    <!-- perf.sh writes up to here: NAME -->

A block whose markers the document lacks is added at its end."""

import re

BEGIN = "<!-- perf.sh writes from here: %s -->"
END = "<!-- perf.sh writes up to here: %s -->"
NAME = r"[a-z][a-z0-9-]*"


class MarkerError(ValueError):
    pass


def blocks(text):
    """The names of the document's blocks, in order; a marker without its
    pair, out of order or twice is an error."""
    found = []
    open_name = None
    for number, line in enumerate(text.splitlines(), 1):
        m = re.fullmatch(r"<!-- perf\.sh writes (from|up to) here: (%s) -->" % NAME, line.strip())
        if not m:
            if line.strip().startswith("<!-- perf.sh writes"):
                raise MarkerError("line %d: a marker not in the form %r" % (number, BEGIN))
            continue
        kind, name = m.groups()
        if kind == "from":
            if open_name:
                raise MarkerError("line %d: %s begins inside %s" % (number, name, open_name))
            if name in found:
                raise MarkerError("line %d: %s a second time" % (number, name))
            open_name = name
        else:
            if name != open_name:
                raise MarkerError("line %d: the end of %s, but %s is open"
                                  % (number, name, open_name))
            found.append(name)
            open_name = None
    if open_name:
        raise MarkerError("%s has no end marker" % open_name)
    return found


def replace(text, name, body):
    """text with block name's content replaced by body (its lines, without
    the markers); the rest of text is left byte for byte."""
    if not re.fullmatch(NAME, name):
        raise MarkerError("not a block name: %r" % name)
    blocks(text)
    body = body.strip("\n") + "\n\n"
    begin, end = BEGIN % name, END % name
    at = text.find(begin + "\n")
    if at < 0:
        return text.rstrip("\n") + "\n\n" + begin + "\n" + body + end + "\n"
    start = at + len(begin) + 1
    stop = text.index(end, start)
    return text[:start] + body + text[stop:]


def write(path, parts):
    """Puts each (name, body) of parts into the document at path."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for name, body in parts:
        text = replace(text, name, body)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
