# The DeltaPatcher on a disk that fills up in the middle of a write: the new
# file's second and last 1 MiB block is cut short (WriteFile succeeds but
# reports fewer bytes than asked, and no later write fails to give it away),
# and the apply must fail with "Cannot write" on standard output and in
# patch.log, and remove the partial file. The small disk is a tmpfs mounted as
# drive D:, which needs root.

delta_write_tests() {
  local work=$E2E_WORK/delta_write
  local disk=$work/disk
  local drive=$WINEPREFIX/dosdevices/d:
  rm -rf "$work"
  mkdir -p "$disk" "$work/run"
  if ! mount -t tmpfs -o size=1536k tmpfs "$disk" 2>/dev/null; then
    echo "SKIP delta write on a full disk: cannot mount a tmpfs (needs root)"
    return 0
  fi
  local saved_drive=""
  [ -L "$drive" ] && saved_drive=$(readlink "$drive")
  ln -sfn "$disk" "$drive"

  # 2 MiB of new file from 32,768 short pairs, all gathered in the buffer.
  python3 - "$work/old.bin" "$work/delta.upd" <<'PY'
import random, struct, sys
rng = random.Random(5)
old = bytes(rng.getrandbits(8) for _ in range(200000))
pairs, new = [], bytearray()
for i in range(32768):
    start = i * 13 % (len(old) - 64)
    pairs.append(struct.pack('<iiii', 60, start, 4, len(new) + 60) + b'\x01\x02\x03\x04')
    new += old[start:start + 60] + b'\x01\x02\x03\x04'
checksum = sum(b - 256 if b > 127 else b for b in new) & 0xFFFFFFFF
open(sys.argv[1], 'wb').write(old)
open(sys.argv[2], 'wb').write(struct.pack('<Bii', 1, len(new), len(old)) + b''.join(pairs) + struct.pack('<I', checksum))
PY
  local rc=0
  (cd "$work/run" && wine "$E2E_BUILD/bench_wine_apply.exe" 'D:\new.bin' "$(wine_path "$work/delta.upd")" \
     "$(wine_path "$work/old.bin")" >"$work/stdout" 2>/dev/null) || rc=$?
  check "full disk: apply fails" "$rc" "1"
  check "full disk: standard output" "$(tr -d '\r' <"$work/stdout")" 'Cannot write D:\new.bin'
  check "full disk: patch.log" "$(cat "$work/run/patch.log" 2>/dev/null)" $'Cannot write D:\\new.bin\r'
  check "full disk: partial file removed" "$(ls -A "$disk")" ""

  if [ -n "$saved_drive" ]; then ln -sfn "$saved_drive" "$drive"; else rm -f "$drive"; fi
  umount "$disk"
}

delta_write_tests
