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


def same_bytes(path_a, path_b):
    """Compared a block at a time: game files may be larger than memory allows."""
    if os.path.getsize(path_a) != os.path.getsize(path_b):
        return False
    with open(path_a, "rb") as x, open(path_b, "rb") as y:
        while True:
            block = x.read(1 << 20)
            if block != y.read(1 << 20):
                return False
            if not block:
                return True


def main():
    a, b = files(sys.argv[1]), files(sys.argv[2])
    problems = [f"only in {sys.argv[1]}: {n}" for n in sorted(set(a) - set(b))]
    problems += [f"only in {sys.argv[2]}: {n}" for n in sorted(set(b) - set(a))]
    for name in sorted(set(a) & set(b)):
        if not same_bytes(a[name], b[name]):
            problems.append(f"differs: {name}")
    print("\n".join(problems[:5]) if problems else "same")


main()
