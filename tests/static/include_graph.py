#!/usr/bin/env python3
"""The program's own includes run one way: ui -> convert -> core, and ui ->
core, never back, and no files include each other round in a circle.

Reads the `#include "..."` lines of core/, convert/ and ui/ below ROOT (the
source tree, by default the one holding this script). A header and its
source file are one unit (convert/output_claim.h and .cpp are
"convert/output_claim"), so a .cpp that includes the header of a unit whose
own .cpp includes it back is a circle. Prints the units with their edges and
ends with 1 on a back edge, a circle, or an include it cannot place.

    python3 tests/static/include_graph.py [ROOT]
"""
import os
import re
import sys

LAYERS = ("core", "convert", "ui")  # each may include only those before it
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_units(root):
    """{unit: set of included file names} and {file name: unit}."""
    includes, owner = {}, {}
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        for name in sorted(os.listdir(folder)):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            unit = layer + "/" + stem
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                found = INCLUDE.findall(f.read())
            includes.setdefault(unit, set()).update(found)
            if name in owner:
                raise SystemExit("two files named %s: %s and %s" % (name, owner[name], unit))
            owner[name] = unit
    return includes, owner


def edges_of(includes, owner):
    """{unit: set of units it includes}, and the includes that name no file."""
    edges, unknown = {}, []
    for unit, names in includes.items():
        edges[unit] = set()
        for name in sorted(names):
            target = owner.get(os.path.basename(name))
            if target is None:
                unknown.append("%s includes %s, which is in none of %s" % (unit, name, LAYERS))
            elif target != unit:
                edges[unit].add(target)
    return edges, unknown


def back_edges(edges):
    rank = {layer: i for i, layer in enumerate(LAYERS)}
    found = []
    for unit, targets in sorted(edges.items()):
        for target in sorted(targets):
            if rank[target.split("/")[0]] > rank[unit.split("/")[0]]:
                found.append("%s -> %s" % (unit, target))
    return found


def circles(edges):
    """Every circle found by a depth-first walk, each as its units in order."""
    found, state, path = [], {}, []

    def walk(unit):
        state[unit] = "open"
        path.append(unit)
        for target in sorted(edges[unit]):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                walk(target)
        path.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            walk(unit)
    return found


def check(root):
    """The faults found below root, as lines; none when the graph is clean."""
    includes, owner = read_units(root)
    edges, faults = edges_of(includes, owner)
    faults += ["back edge: " + e for e in back_edges(edges)]
    faults += ["circle: " + " -> ".join(c) for c in circles(edges)]
    return edges, faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    edges, faults = check(os.path.abspath(root))
    for unit in sorted(edges):
        print("%-28s -> %s" % (unit, " ".join(sorted(edges[unit])) or "-"))
    for fault in faults:
        print(fault)
    print("%d units, %d edges: %s" % (len(edges), sum(len(t) for t in edges.values()),
                                      "%d faults" % len(faults) if faults else
                                      "no back edge, no circle"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
