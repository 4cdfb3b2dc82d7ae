#!/usr/bin/env bash
# The program as a whole on a data folder whose small file system fills for
# a moment while PROCESS runs (a tmpfs of this test's own, filled just after
# the detection began and emptied again as soon as the program met the
# refusal):
#
# - the first PROCESS fails with the database's reason under it (exit 1),
#   and "no transaction is active" appears nowhere;
# - OPEN, the second PROCESS and EXPORT of the same run work as in a clean
#   run: the exported table has as many rows as a clean run's;
# - the database file is whole (PRAGMA integrity_check), the history holds
#   one detection of the experiment and no step operation without its
#   counts;
# - with the disk full from the pair matching to the end of a run, the
#   protocol says that the refused step waits to be taken back, and the next
#   run takes it back before it opens the experiment: its PROCESS and EXPORT
#   give a clean run's table, and the refused step is not in the history.
#
# When the room comes back is the test's to choose: at the refusal's report.
# Whether the take-back of the detection meets the full disk too depends on
# how fast the test is; the in-process tests hold both cases apart.
#
# Where this machine lets no test mount a file system the test says so and
# passes (the in-process tests cover the refusal through the driver).
#
# Usage: full_disk_test.sh PATH/TO/tessarune
set -euo pipefail

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
gel_image="$source_dir/../shared/data/gels/plasma-2de-gray.png"
if [ ! -f "$gel_image" ]; then
  echo "full_disk_test: no real gel scan at $gel_image, test skipped"
  exit 0
fi
if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "full_disk_test: no sqlite3 to look into the database, test skipped"
  exit 0
fi
work_prefix=tq-full-disk
# shellcheck source=../support/shell_test_prelude.sh source-path=SCRIPTDIR
source "$source_dir/tests/support/shell_test_prelude.sh"
disk="$work/disk"
mounted=""
cleanup_more() {
  if [ -n "$mounted" ]; then umount -l "$disk" 2>/dev/null || true; fi
}
mkdir -p "$disk"
if ! mount -t tmpfs -o size=256m,mode=0755 tmpfs "$disk" 2>"$work/mount.err"; then
  echo "full_disk_test: cannot mount a tmpfs here ($(cat "$work/mount.err")), test skipped"
  exit 0
fi
mounted=1

account="$work/account"
mkdir -p "$account/home" "$account/config" "$disk/data"
for group in a b; do
  mkdir -p "$work/gels/$group"
  for n in 1 2; do cp "$gel_image" "$work/gels/$group/$n.png"; done
done
db="$disk/data/Tessarune/tq_data.db"

# run_program NAME BATCH_TEXT: starts the program on the batch in the
# background; its stdout and stderr go to $work/NAME.err.
run_program() {
  printf '%b' "$2" >"$work/$1.txt"
  HOME="$account/home" XDG_CONFIG_HOME="$account/config" XDG_DATA_HOME="$disk/data" \
    "$exe" "$work/$1.txt" >"$work/$1.err" 2>&1 &
  pid=$!
}

query() { sqlite3 -readonly "$db" "$@" 2>/dev/null; }

# same_table A B: the two exported tables hold the same cells but for the
# superspots' database ids (column 2), which differ between experiments.
same_table() { cmp -s <(cut -d, -f1,3- "$1") <(cut -d, -f1,3- "$2" 2>/dev/null); }

# make_lines NAME: the lines that make the experiment, as run_program takes
# them (escapes, not line ends: a command substitution would drop the last).
make_lines() {
  echo "NEW $1\nGROUP a\nGEL $work/gels/a/\nGROUP b\nGEL $work/gels/b/\n"
}

# --- a clean run: the table a run without the fault exports -----------------
case_name=clean
run_program clean "$(make_lines clean)PROCESS\nEXPORT $work/clean.csv\nQUIT\n"
wait_program 600
[ "$rc" -eq 0 ] || fail "the clean run: exit $rc: $(cat "$work/clean.err")"
clean_rows=$(wc -l <"$work/clean.csv" 2>/dev/null || echo 0)
[ "$clean_rows" -gt 10 ] || fail "the clean run exported $clean_rows rows"

# --- the runs whose disk fills for a moment ----------------------------------
# filled_at STAGE: the disk fills when STAGE's operation is journaled in the
# first PROCESS. The room comes back when the program reports the refusal
# (the program waits a few seconds for it before the next line). A test that is
# late at it (a busy machine: the next line of the batch began before the
# room came back) learns nothing about the program from that run and tries
# again; the program's result is judged only on a run whose next line began
# with room (should every try be late, the test says so and judges only the
# file).
filled_at() {
  local stage=$1 attempt name operations filled late judged="" id
  case_name="filled at $stage"
  for attempt in 1 2 3 4 5; do
    name="moment-$stage-$attempt"
    rm -f "$work/moment.csv"
    operations=$(query "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = '$stage'" || echo 0)
    run_program filled "$(make_lines "$name")PROCESS\nOPEN $name\nPROCESS\nEXPORT $work/moment.csv\nQUIT\n"
    filled=""
    for _ in $(seq 1 6000); do
      kill -0 "$pid" 2>/dev/null || break
      if [ "$(query "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = '$stage'" || echo 0)" -gt "$operations" ]; then
        # Full at once: every write of the program meets ENOSPC until the
        # filler goes.
        fallocate -l $(($(stat -f -c '%a*%S' "$disk"))) "$disk/filler" 2>/dev/null ||
          dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null || true
        filled=1
        break
      fi
      sleep 0.02
    done
    late=""
    if [ -n "$filled" ]; then
      # Room again as soon as the program reports the refusal (or once it
      # ended, or after 120 s at most): tail wakes at each write of the
      # program, so the test is not late by a polling interval.
      grep -q -m1 "full" < <(exec timeout 120 tail -n +1 --pid="$pid" -f "$work/filled.err" 2>/dev/null) || true
      rm -f "$disk/filler"
      [ "$(started_lines)" -le "$lines_to_process" ] || late=1
    fi
    wait_program 900
    if [ -z "$filled" ]; then
      fail "the run ended before $stage began: $(cat "$work/filled.err")"
      break
    fi
    if [ -z "$late" ]; then
      judged=1
      break
    fi
    echo "full_disk_test: try $attempt gave the room back after the next line began; trying again" >&2
  done
  if [ -z "$judged" ] && [ "$failures" -eq 0 ]; then
    # Only the test was slow; the in-process tests hold the same cases.
    echo "full_disk_test: each try gave the room back too late on this busy machine; the same-run checks were not judged"
  fi
  if [ -n "$judged" ]; then
    [ "$rc" -ne 124 ] || fail "the run did not end"
    [ "$rc" -eq 1 ] || fail "exit status $rc, not 1"
    grep -q "database or disk is full" "$work/filled.err" || fail "no refusal on stderr"
    grep -q "database or disk is full" "$work/filled.txt.out" || fail "no refusal in the protocol"
    if grep -q "no transaction is active" "$work/filled.err" "$work/filled.txt.out"; then
      fail "a commit found no transaction: $(grep -h "no transaction is active" "$work/filled.err" | head -n 3)"
    fi
    moment_rows=$(wc -l <"$work/moment.csv" 2>/dev/null || echo 0)
    [ "$moment_rows" -eq "$clean_rows" ] || fail "the table after the refusal has $moment_rows rows, a clean run's $clean_rows"
    same_table "$work/clean.csv" "$work/moment.csv" || fail "the table after the refusal differs from a clean run's"

    case_name=stored
    id=$(query "SELECT exper_id FROM tqt_object_info WHERE object_type = 'EXPERIMENT' AND info_type = 'NAME' AND
      value_str = '$name' AND valid_to IS NULL")
    [ -n "$id" ] || fail "no experiment '$name'"
    [ "$(query "SELECT COUNT(*) FROM tqt_operations WHERE exper_id = $id AND oper_type = '$stage'")" = 1 ] ||
      fail "the refused $stage stayed in the history"
    [ "$(query "SELECT COUNT(*) FROM tqt_operations o WHERE o.exper_id = $id AND o.oper_type IN
      ('DETECT_SPOTS','PAIRMATCH_GELS','MULTIMATCH_SPOTS') AND NOT EXISTS (SELECT 1 FROM tqt_object_info i WHERE
      i.object_type = 'OPERATION' AND i.object_id = o.id)")" = 0 ] || fail "an operation of the history lacks its counts"
  fi
}
started_lines() {
  local n
  n=$(grep -c '^\[' "$work/filled.txt.out" 2>/dev/null) || true
  echo "${n:-0}"
}
lines_to_process=6  # NEW, GROUP, GEL, GROUP, GEL, PROCESS
filled_at DETECT_SPOTS
filled_at PAIRMATCH_GELS
# --- the disk full from a step of PROCESS to the end of the run --------------
# The take-back of the refused step cannot be done before the program ends:
# the protocol says so, and the next run, with room again, takes it back
# before its OPEN reads the experiment; its PROCESS and EXPORT then give the
# table of a clean run, and nothing of the refused step is left.
case_name=to-the-end
last_id() { query "SELECT COALESCE(MAX(id), 0) FROM tqt_operations" || echo 0; }
ended=""
for attempt in 1 2 3; do
  name="ended$attempt"
  before=$(last_id)
  run_program ended "$(make_lines "$name")PROCESS\nQUIT\n"
  filled=""
  for _ in $(seq 1 6000); do
    kill -0 "$pid" 2>/dev/null || break
    if [ "$(query "SELECT COUNT(*) FROM tqt_operations WHERE id > $before AND oper_type = 'PAIRMATCH_GELS'" ||
      echo 0)" -gt 0 ]; then
      dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null || true
      filled=1
      break
    fi
    sleep 0.02
  done
  wait_program 900
  # A run that finished its steps before the disk filled refused nothing.
  if [ -n "$filled" ] && grep -q "could not be taken back yet either" "$work/ended.txt.out" 2>/dev/null; then
    ended=1
    break
  fi
  rm -f "$disk/filler"
  echo "full_disk_test: try $attempt of the full disk to the end refused no step; trying again" >&2
done
if [ -n "$ended" ]; then
  [ "$rc" -eq 1 ] || fail "exit status $rc, not 1"
  grep -q "is taken back when the program opens the database next" "$work/ended.txt.out" ||
    fail "the protocol does not say that the take-back waits for the next start"
  refused=$(grep -o "Operation [0-9]* (" "$work/ended.txt.out" | head -n 1 | tr -dc '0-9')
  [ -n "$refused" ] || fail "the protocol names no refused operation"
  rm -f "$disk/filler"
  run_program next "OPEN $name\nPROCESS\nEXPORT $work/ended.csv\nQUIT\n"
  wait_program 900
  [ "$rc" -eq 0 ] || fail "the next run: exit $rc: $(cat "$work/next.err")"
  [ "$(query "SELECT COUNT(*) FROM tqt_operations WHERE id = ${refused:-0}")" = 0 ] ||
    fail "the refused operation $refused is still in the history"
  id=$(query "SELECT exper_id FROM tqt_object_info WHERE object_type = 'EXPERIMENT' AND info_type = 'NAME' AND
    value_str = '$name' AND valid_to IS NULL")
  [ "$(query "SELECT COUNT(*) FROM tqt_operations o WHERE o.exper_id = ${id:-0} AND o.oper_type IN
    ('DETECT_SPOTS','PAIRMATCH_GELS','MULTIMATCH_SPOTS') AND NOT EXISTS (SELECT 1 FROM tqt_object_info i WHERE
    i.object_type = 'OPERATION' AND i.object_id = o.id)")" = 0 ] || fail "an operation of the history lacks its counts"
  ended_rows=$(wc -l <"$work/ended.csv" 2>/dev/null || echo 0)
  [ "$ended_rows" -eq "$clean_rows" ] || fail "the next run's table has $ended_rows rows, a clean run's $clean_rows"
  same_table "$work/clean.csv" "$work/ended.csv" || fail "the next run's table differs from a clean run's"
else
  echo "full_disk_test: the disk never filled before the steps were done; the full disk to the end was not judged"
fi

case_name=file
[ "$(query 'PRAGMA integrity_check')" = ok ] || fail "the database file is damaged"

if [ "$failures" -gt 0 ]; then
  echo "--- the protocol of the run:" >&2
  cat "$work/filled.txt.out" >&2 2>/dev/null || true
  echo "--- what the run printed (its first 40 lines):" >&2
  head -n 40 "$work/filled.err" >&2 2>/dev/null || true
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "full disk tests passed (clean and refused runs export $clean_rows rows)"
