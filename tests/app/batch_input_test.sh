#!/usr/bin/env bash
# The program as a whole against batch input that must not do what it says
# (level 4):
# - a line longer than the 10000 characters a line may have fails whole: a
#   comment ending in "DELETE victim" and a GEL path of 10,000 characters
#   followed by "DELETE victim" delete nothing, the protocol names the line
#   and the limit, the lines after it run, and the run ends with 1; lines at
#   the limit run as they are;
# - a batch file that is a named pipe without a writer is refused before it
#   is opened: the program ends by itself with 1 and says so on stderr;
# - SIGTERM and SIGINT in the middle of PROCESS end the run within seconds:
#   the protocol says the run was stopped and ends with the total time, no
#   line after PROCESS runs, and the exit status is 143 or 130.
#
# Usage: batch_input_test.sh PATH/TO/tessarune
set -euo pipefail

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work_prefix=tq-batch-input
# shellcheck source=../support/shell_test_prelude.sh source-path=SCRIPTDIR
source "$source_dir/tests/support/shell_test_prelude.sh"

# start CASE BATCH: the program on the batch file in the background, with the
# account of $work/CASE (kept between the runs of one case); its output goes
# to $work/CASE/out.
start() {
  case_name=$1
  local home="$work/$1"
  mkdir -p "$home/home" "$home/data" "$home/config"
  HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$exe" "$2" >"$home/out" 2>&1 &
  pid=$!
}

# finish SECONDS: waits for the program to end by itself (it is killed and
# the case fails after SECONDS); sets rc.
finish() {
  rc=0
  for _ in $(seq 1 $(($1 * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "still running after $1 s"; kill -9 "$pid"; fi
  wait "$pid" || rc=$?
  pid=""
}

run_batch() { start "$@"; finish 120; }

database() { echo "$work/$1/data/Tessarune/tq_data.db"; }

experiments_named() {
  sqlite3 "$(database "$1")" "SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'EXPERIMENT'
    AND info_type = 'NAME' AND value_str = '$2' AND valid_to IS NULL"
}

# empty_operations CASE: the operations of the case's database that
# neither wrote nor ended a row (history entries that did nothing).
empty_operations() {
  local tables="tqt_object_info tqt_spots tqt_vectors tqt_superspot_sets tqt_spot_superspots tqt_matches tqt_gels"
  local where="" t
  for t in $tables; do
    where="$where AND NOT EXISTS (SELECT 1 FROM $t r WHERE r.valid_from = o.id)"
  done
  sqlite3 "$(database "$1")" "SELECT COUNT(*) FROM tqt_operations o WHERE o.exper_id IS NOT NULL $where
    AND NOT EXISTS (SELECT 1 FROM tqt_object_info r WHERE r.valid_to = o.id)
    AND NOT EXISTS (SELECT 1 FROM tqt_spots r WHERE r.valid_to = o.id)"
}

# line LENGTH HEAD TAIL: HEAD, then x up to LENGTH characters, then TAIL.
line() { printf '%s%s%s' "$2" "$(head -c $(($1 - ${#2} - ${#3})) /dev/zero | tr '\0' x)" "$3"; }

# ---- Lines over the limit ------------------------------------------------------

mkdir -p "$work/lines"
printf 'NEW victim\nQUIT\n' >"$work/lines/make.txt"
run_batch lines "$work/lines/make.txt"
[ "$rc" -eq 0 ] || { fail "making the victim: exit code $rc"; cat "$work/lines/out" >&2; }

# The comment of the report: 10,031 characters ending in DELETE victim.
{
  printf 'OPEN victim\n'
  line 10031 '# ' 'DELETE victim'; printf '\n'
  printf 'QUIT\n'
} >"$work/lines/comment.txt"
run_batch lines "$work/lines/comment.txt"
[ "$rc" -eq 1 ] || { fail "a long comment: exit code $rc, expected 1"; cat "$work/lines/out" >&2; }
protocol="$work/lines/comment.txt.out"
message='Line 2 of the batch file has 10031 characters, more than the 10000 a line may have: nothing of it ran.'
grep -qF "    Tessarune: $message" "$protocol" || fail "the long comment is not reported in the protocol"
grep -qF "$message" "$work/lines/out" || fail "the long comment is not reported on stderr"
grep -Eq '^\[[0-9:]{8} - [0-9:]{8}\] QUIT $' "$protocol" || fail "the line after the long comment did not run"
! grep -q '\] DELETE' "$protocol" || fail "the end of the comment ran"
[ "$(experiments_named lines victim)" = 1 ] || fail "the victim is gone after the long comment"

# GEL paths at the limit and one past it, the longer one followed by DELETE.
gel_dir="$work/lines/scans"
mkdir -p "$gel_dir"
at_limit=$(line 10000 "GEL $gel_dir/" '.png')
{
  printf 'OPEN victim\nGROUP g\n'
  printf '%s\n' "$at_limit"
  line 10001 "GEL $gel_dir/" '.png DELETE victim'; printf '\n'
  printf 'QUIT\n'
} >"$work/lines/gel.txt"
run_batch lines "$work/lines/gel.txt"
[ "$rc" -eq 1 ] || { fail "a long GEL: exit code $rc, expected 1"; cat "$work/lines/out" >&2; }
protocol="$work/lines/gel.txt.out"
grep -qF "] $at_limit" "$protocol" || fail "the GEL line at the limit did not run as a GEL line"
grep -qF "    Tessarune: Line 4 of the batch file has 10001 characters, more than the 10000 a line may have" "$protocol" ||
  fail "the long GEL line is not reported"
grep -Eq '^\[[0-9:]{8} - [0-9:]{8}\] QUIT $' "$protocol" || fail "the line after the long GEL did not run"
[ "$(grep -c '\] GEL ' "$protocol")" -eq 1 ] || fail "a part of the long GEL line ran as a GEL line"
! grep -q '\] DELETE' "$protocol" || fail "the end of the GEL line ran"
[ "$(experiments_named lines victim)" = 1 ] || fail "the victim is gone after the long GEL line"
[ "$(sqlite3 "$(database lines)" "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'DELETE_EXPERIMENT'")" = 0 ] ||
  fail "an experiment was deleted"

# ---- A named pipe as the batch file ----------------------------------------------

mkdir -p "$work/fifo"
mkfifo "$work/fifo/run.txt"
start fifo "$work/fifo/run.txt"
finish 60
[ "$rc" -eq 1 ] || { fail "exit code $rc, expected 1"; cat "$work/fifo/out" >&2; }
grep -qF "Cannot open batch file '$work/fifo/run.txt'" "$work/fifo/out" || fail "no report on stderr"
[ ! -e "$work/fifo/run.txt.out" ] || fail "a protocol beside the pipe"

# ---- SIGTERM and SIGINT in the middle of PROCESS ---------------------------------

# gel FILE SEED: a 1200 x 1000 grey PNG with dark spots on a noisy
# background; PROCESS of six of them runs for seconds.
gel() {
  python3 - "$1" "$2" <<'PY'
import random, struct, sys, zlib
path, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
w, h = 1200, 1000
rows = [bytearray(200 + (b % 24) for b in rng.randbytes(w)) for _ in range(h)]
for _ in range(150):
    cx, cy, r = rng.randrange(30, w - 30), rng.randrange(30, h - 30), rng.randrange(4, 14)
    for y in range(cy - 2 * r, cy + 2 * r):
        row = rows[y]
        for x in range(cx - 2 * r, cx + 2 * r):
            d = ((x - cx) ** 2 + (y - cy) ** 2) / (r * r)
            if d < 4:
                row[x] = max(0, row[x] - int(180 / (1 + 2 * d)))
raw = b"".join(b"\0" + bytes(row) for row in rows)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
PY
}
mkdir -p "$work/gels"
for i in 1 2 3 4 5 6; do gel "$work/gels/gel$i.png" "$i"; done

# stop_mid_process CASE SIGNAL STATUS
stop_mid_process() {
  mkdir -p "$work/$1"
  local batch="$work/$1/run.txt" protocol="$work/$1/run.txt.out"
  { printf 'NEW stopped\nGROUP g\n'
    for i in 1 2 3 4 5 6; do printf 'GEL %s\n' "$work/gels/gel$i.png"; done
    printf 'PROCESS\nNEW after\nQUIT\n'
  } >"$batch"
  start "$1" "$batch"
  # PROCESS runs once the six GEL lines stand in the protocol and a line
  # was opened after them ("[HH:MM:SS - " without its end); the signal
  # comes at once.
  local started=0
  for _ in $(seq 1 1800); do
    if [ "$(grep -c '\] GEL ' "$protocol" 2>/dev/null)" = 6 ] &&
       tail -c 20 "$protocol" | grep -Eq '\[[0-9:]{8} - $'; then started=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$started" = 0 ]; then fail "PROCESS was not seen running"; finish 1; return; fi
  kill "-$2" "$pid"
  finish 60
  [ "$rc" -eq "$3" ] || { fail "exit code $rc, expected $3"; cat "$work/$1/out" >&2; }
  grep -q "^    Batch processing stopped by $2\." "$protocol" || fail "the protocol does not say the run was stopped"
  grep -q '^Total processing time: ' "$protocol" || fail "the protocol has no end"
  grep -q '\] PROCESS ' "$protocol" || fail "the PROCESS line was not closed"
  ! grep -q '\] NEW after' "$protocol" || fail "a line after PROCESS ran"
  [ "$(experiments_named "$1" after)" = 0 ] || fail "the experiment of the line after PROCESS exists"
  [ "$(experiments_named "$1" stopped)" = 1 ] || fail "the stopped run's experiment is not stored"
  [ "$(empty_operations "$1")" = 0 ] || fail "the stopped step left an operation that stored nothing"
}
stop_mid_process sigterm SIGTERM 143
stop_mid_process sigint SIGINT 130

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "batch input tests passed"
