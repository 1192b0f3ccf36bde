#!/usr/bin/env python3
"""kill_when.py PID GAME CONDITION [TIMEOUT]: kills PID (SIGKILL) as soon as
CONDITION holds for the game folder GAME, then prints "killed"; prints
"missed" when PID ends first or TIMEOUT seconds (default 120) pass.

CONDITION, with REL a path under GAME (letter case as on disk):
  after:SECONDS      that many seconds after the start
  exists:REL         REL exists
  grows:REL:BYTES    REL holds at least BYTES bytes
  gone:REL           REL does not exist
  changed:REL        REL is another file than at the start (replaced)
"""
import os
import signal
import sys
import time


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
        test = lambda: os.path.lexists(os.path.join(game, arg))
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
