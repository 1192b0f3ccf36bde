#!/usr/bin/env python3
"""game_folder.py DIR: turns an unpacked Debian package into a folder a game
installer would leave behind, which holds no symbolic links. A link to a
regular file inside the package becomes a copy of it (an absolute target is
read as a path inside the package, where dpkg would put it); a link to a
folder, to nothing or to a file outside the package is removed. Prints how
many links were copied and removed."""
import os
import shutil
import sys


def resolve(root, link):
    """The regular file inside root that link leads to, or None."""
    path = link
    for _ in range(40):
        target = os.readlink(path)
        if os.path.isabs(target):
            path = os.path.join(root, target.lstrip("/"))
        else:
            path = os.path.join(os.path.dirname(path), target)
        path = os.path.normpath(path)
        if not os.path.islink(path):
            break
    else:
        return None
    real = os.path.realpath(path)
    if os.path.commonpath([root, real]) != root or not os.path.isfile(real):
        return None
    return real


def main():
    root = os.path.realpath(sys.argv[1])
    links = []
    for folder, dirs, names in os.walk(root):
        links += [os.path.join(folder, n) for n in dirs + names if os.path.islink(os.path.join(folder, n))]
    targets = {link: resolve(root, link) for link in links}
    copied = removed = 0
    for link, target in sorted(targets.items()):
        os.unlink(link)
        if target:
            shutil.copyfile(target, link)
            copied += 1
        else:
            removed += 1
    print(f"{copied} links copied, {removed} removed")


main()
