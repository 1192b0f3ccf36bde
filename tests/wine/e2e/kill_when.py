#!/usr/bin/env python3
"""kill_when.py PID GAME CONDITION [TIMEOUT]: kills PID (SIGKILL) as soon as
CONDITION holds for the game folder GAME, then prints "killed"; prints
"missed" when PID ends first or TIMEOUT seconds (default 120) pass.

CONDITION, with REL a path under GAME (letter case as on disk):
  after:SECONDS      that many seconds after the start
  exists:REL         REL exists, or was made since the start (a scratch
                     file that lives for a millisecond is not missed)
  grows:REL:BYTES    REL holds at least BYTES bytes
  gone:REL           REL does not exist
  changed:REL        REL is another file than at the start (replaced)
"""
import ctypes
import ctypes.util
import os
import signal
import struct
import sys
import time

IN_CREATE, IN_MOVED_TO, IN_NONBLOCK = 0x100, 0x80, 0o4000


def creation_watch(path):
    """A test that holds once PATH has been made in its folder since now,
    however briefly it lived; None where the folder cannot be watched."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    fd = libc.inotify_init1(IN_NONBLOCK)
    if fd < 0:
        return None
    folder, name = os.path.split(path)
    if libc.inotify_add_watch(fd, folder.encode(), IN_CREATE | IN_MOVED_TO) < 0:
        os.close(fd)
        return None
    seen = [False]

    def made():
        while not seen[0]:
            try:
                data = os.read(fd, 65536)
            except BlockingIOError:
                break
            at = 0
            while at + 16 <= len(data):
                _, _, _, length = struct.unpack_from("iIII", data, at)
                event_name = data[at + 16:at + 16 + length].split(b"\0", 1)[0]
                seen[0] = seen[0] or event_name.decode(errors="replace") == name
                at += 16 + length
        return seen[0]

    return made


def identity(path):
    try:
        st = os.stat(path)
        return (st.st_ino, st.st_mtime_ns)
    except OSError:
        return None


def size(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return -1


def alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    # A zombie is no longer running.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    pid, game, condition = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 120.0
    kind, _, arg = condition.partition(":")
    start = time.monotonic()
    if kind == "after":
        test = lambda: time.monotonic() - start >= float(arg)
    elif kind == "exists":
        path = os.path.join(game, arg)
        made = creation_watch(path)
        test = lambda: os.path.lexists(path) or (made is not None and made())
    elif kind == "grows":
        rel, _, least = arg.rpartition(":")
        test = lambda: size(os.path.join(game, rel)) >= int(least)
    elif kind == "gone":
        test = lambda: not os.path.lexists(os.path.join(game, arg))
    elif kind == "changed":
        first = identity(os.path.join(game, arg))
        test = lambda: identity(os.path.join(game, arg)) != first
    else:
        sys.exit(f"kill_when.py: unknown condition {condition}")
    checks = 0
    while time.monotonic() - start < timeout:
        if test():
            os.kill(pid, signal.SIGKILL)
            print("killed")
            return
        checks += 1
        if checks % 64 == 0 and not alive(pid):
            break
        time.sleep(0.0005)
    print("missed")


main()
