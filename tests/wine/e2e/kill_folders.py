#!/usr/bin/env python3
"""kill_folders.py WORK: adds to the game folders WORK/1.85 and WORK/1.91
(copies of the sample game) the files whose patching a run cut short must
not spoil, and writes WORK/1.88, the middle version of a two-step chain.
The same bytes every time.

  DATA/Swap.Bin       its new version is its old blocks in reverse order: a
                      delta of copies only, right in size and byte sum over
                      any order of the old blocks
  DATA/MixedCase.Txt  a changed file whose name is not in capitals
  DATA/Obsolete.bin   removed by the patch (by 1.88 in the chain)
  DATA/Fresh.bin      new in 1.91
  NewDir/Sub/Fresh2.bin  new in 1.91, in folders the game does not have
  DATA/Middle.bin     added by 1.88, changed again by 1.91
"""
import os
import random
import shutil
import sys


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    work = sys.argv[1]
    rng = random.Random(1385)
    blocks = [rng.randbytes(8192) for _ in range(8)]
    shutil.copytree(os.path.join(work, "1.85"), os.path.join(work, "1.88"))
    v185, v188, v191 = (os.path.join(work, v) for v in ("1.85", "1.88", "1.91"))

    put(f"{v185}/DATA/Swap.Bin", b"".join(blocks))
    put(f"{v188}/DATA/Swap.Bin", b"".join(blocks[1:] + blocks[:1]))
    put(f"{v191}/DATA/Swap.Bin", b"".join(reversed(blocks)))
    text = b"".join(b"line %d of the mixed-case file\r\n" % i for i in range(400))
    put(f"{v185}/DATA/MixedCase.Txt", text)
    put(f"{v188}/DATA/MixedCase.Txt", text.replace(b"line 7 ", b"line seven "))
    put(f"{v191}/DATA/MixedCase.Txt", text.replace(b"line 7 ", b"line seven ").replace(b"line 300", b"row 300"))
    put(f"{v185}/DATA/Obsolete.bin", rng.randbytes(5000))
    put(f"{v191}/DATA/Fresh.bin", rng.randbytes(30000))
    put(f"{v191}/NewDir/Sub/Fresh2.bin", rng.randbytes(3000))
    middle = rng.randbytes(20000)
    put(f"{v188}/DATA/Middle.bin", middle)
    put(f"{v191}/DATA/Middle.bin", middle[:10000] + b"grown at 1.91" + middle[10000:])


main()
