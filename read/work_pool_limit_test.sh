#!/bin/sh
# Runs fwver on 16 threads over 3,000 small S-record images under a range
# of address-space limits (ulimit -v) and checks that each run writes the
# report, and gives the exit code, of a run on one thread. The range spans
# 8 MiB, the stack a thread reserves by default on Linux: wherever the run's
# threads, each on such a stack, would leave the run too little to write
# its report, one limit of the range meets it.
# Usage: work_pool_limit_test.sh FWVER
set -u
fwver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

# The default stack of a thread follows the stack limit: 8 MiB, as on most
# systems, wherever the hard limit allows it.
ulimit -s 8192 2>/dev/null

# Twenty data lines below the version's location, then (in six files of
# seven) the version line at 0x82000, whose bytes differ from file to file.
data='S0080000736D616C6CDE
S3150040000000000000000000000000000000000000AA
S31500400010010101010101010101010101010101018A
S31500400020020202020202020202020202020202026A
S31500400030030303030303030303030303030303034A
S31500400040040404040404040404040404040404042A
S31500400050050505050505050505050505050505050A
S3150040006006060606060606060606060606060606EA
S3150040007007070707070707070707070707070707CA
S3150040008008080808080808080808080808080808AA
S31500400090090909090909090909090909090909098A
S315004000A00A0A0A0A0A0A0A0A0A0A0A0A0A0A0A0A6A
S315004000B00B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B4A
S315004000C00C0C0C0C0C0C0C0C0C0C0C0C0C0C0C0C2A
S315004000D00D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0A
S315004000E00E0E0E0E0E0E0E0E0E0E0E0E0E0E0E0EEA
S315004000F00F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0FCA
S3150040010010101010101010101010101010101010A9
S315004001101111111111111111111111111111111189
S315004001301313131313131313131313131313131349
'
i=0
while [ "$i" -lt 3000 ]; do
  name=$(printf 'img%04d.srec' "$i")
  if [ $((i % 7)) -eq 6 ]; then
    printf '%s' "$data" >"$name"
  else
    a=$((i % 100)) b=$((i / 100))
    sum=$(( (~(0x08 + 0x08 + 0x20 + a + b + 1 + 2)) & 255 ))
    printf '%sS208082000%02X%02X0102%02X\n' "$data" "$a" "$b" "$sum" >"$name"
  fi
  i=$((i + 1))
done

FWVER_THREADS=1 "$fwver" --check >expected.out 2>expected.err
expected=$?
if [ "$expected" -ne 1 ] || [ "$(grep -c Version expected.out)" -ne 2572 ]; then
  echo "one thread, no limit: exit $expected, $(grep -c Version expected.out) versions"
  cat expected.err
  exit 1
fi

failed=0
kib=24576
while [ "$kib" -le 33280 ]; do
  (ulimit -v "$kib" && FWVER_THREADS=16 exec "$fwver" --check >got.out 2>got.err)
  got=$?
  if [ "$got" -ne "$expected" ] || ! cmp -s got.out expected.out; then
    echo "ulimit -v $kib, 16 threads: exit $got (one thread: $expected); $(head -c 200 got.err)"
    failed=1
  fi
  kib=$((kib + 64))
done
# Each limit of the range is one thread's with room to spare.
(ulimit -v 24576 && FWVER_THREADS=1 exec "$fwver" --check >got.out 2>/dev/null)
got=$?
if [ "$got" -ne "$expected" ] || ! cmp -s got.out expected.out; then
  echo "ulimit -v 24576, one thread: exit $got"
  failed=1
fi
exit "$failed"
