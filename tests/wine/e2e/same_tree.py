#!/usr/bin/env python3
"""same_tree.py A B: prints "same" when the two folders hold the same files
with the same bytes, names compared ignoring case (as Windows sees them);
otherwise the first differences, one a line."""
import os
import sys


def files(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root).lower()] = path
    return found


def main():
    a, b = files(sys.argv[1]), files(sys.argv[2])
    problems = [f"only in {sys.argv[1]}: {n}" for n in sorted(set(a) - set(b))]
    problems += [f"only in {sys.argv[2]}: {n}" for n in sorted(set(b) - set(a))]
    for name in sorted(set(a) & set(b)):
        with open(a[name], "rb") as x, open(b[name], "rb") as y:
            if x.read() != y.read():
                problems.append(f"differs: {name}")
    print("\n".join(problems[:5]) if problems else "same")


main()
