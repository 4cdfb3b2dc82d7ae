#!/usr/bin/env bash
# The program as a whole when work could not be finished (level 4): a batch
# run whose gel image or table cannot be written (a full disk: a small tmpfs
# mounted where the images or the table go) fails that line, says why under
# it and ends with exit status 1, leaving no table cut short; a protocol that
# cannot be written whole ends the run with exit status 1; and the start
# after an import that did not finish says so in the protocol, while a whole
# experiment whose name ends in " [importing]" is not taken for one.
#
# The disk cases need the right to mount a tmpfs (root); without it they are
# skipped here, and the in-process tests cover them through the program's
# write seam. The unfinished import is the state a killed import leaves (an
# experiment that carries the import's mark and that no one holds, made here
# by a batch line and the mark's row); the in-process tests kill real
# imports.
#
# Usage: unfinished_work_test.sh PATH/TO/tessarune
set -euo pipefail

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work_prefix=tq-unfinished
# shellcheck source=../support/shell_test_prelude.sh source-path=SCRIPTDIR
source "$source_dir/tests/support/shell_test_prelude.sh"
mounts=()
cleanup_more() {
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
}

# run_batch CASE BATCH: a fresh account under $work/CASE (kept between runs
# of one case), the batch run to its end (at most two minutes); sets rc.
run_batch() {
  case_name=$1
  local home="$work/$1"
  mkdir -p "$home/home" "$home/data" "$home/config"
  HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$exe" "$2" >"$home/out" 2>&1 &
  pid=$!
  rc=0
  for _ in $(seq 1 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "batch run did not end"; kill -9 "$pid"; fi
  wait "$pid" || rc=$?
  pid=""
}

# full_folder DIR: a tmpfs of two pages on DIR that a filler fills, so that
# no byte more fits; false when no tmpfs can be mounted here.
full_folder() {
  mkdir -p "$1"
  mount -t tmpfs -o size=8k tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
  head -c 8192 /dev/zero >"$1/filler" 2>/dev/null || true
}

# lines_after PROTOCOL COMMAND: the message lines under the first line of the
# command.
lines_after() {
  awk -v cmd="$2" 'found && /^    / {print; next} found {exit} $0 ~ "^\\[[0-9:]+ - [0-9:]+\\] " cmd " " {found=1}' "$1"
}

# The start after an import that did not finish says so before the first
# line; the run itself goes on and ends well. An experiment that is whole
# is never taken for one, whatever its name says.
mkdir -p "$work/leftover"
printf 'NEW half [importing]\nNEW done [importing]\nQUIT\n' >"$work/leftover/make.txt"
run_batch leftover "$work/leftover/make.txt"
[ "$rc" -eq 0 ] || fail "making the experiments: exit code $rc"
printf 'NEW x\nQUIT\n' >"$work/leftover/run.txt"
run_batch leftover "$work/leftover/run.txt"
[ "$rc" -eq 0 ] || { fail "exit code $rc, expected 0"; cat "$work/leftover/out" >&2; }
grep -qF "import did not finish" "$work/leftover/run.txt.out" &&
  fail "whole experiments named '... [importing]' are reported as unfinished imports"
# The mark a killed import leaves on its experiment, put on the first one.
db="$work/leftover/data/Tessarune/tq_data.db"
sqlite3 "$db" "INSERT INTO tqt_object_info (exper_id, object_type, info_type, value_str, valid_from)
  SELECT exper_id, 'EXPERIMENT', 'IMPORT_UNFINISHED', NULL, valid_from FROM tqt_object_info
  WHERE object_type = 'EXPERIMENT' AND info_type = 'NAME' AND value_str = 'half [importing]' AND valid_to IS NULL" ||
  fail "cannot mark the leftover"
printf 'NEW y\nQUIT\n' >"$work/leftover/run2.txt"
run_batch leftover "$work/leftover/run2.txt"
[ "$rc" -eq 0 ] || { fail "exit code $rc, expected 0"; cat "$work/leftover/out" >&2; }
protocol="$work/leftover/run2.txt.out"
grep -qF "    Tessarune: An experiment import did not finish" "$protocol" || fail "the protocol does not say so"
grep -qxF "    'half [importing]'" "$protocol" || fail "the protocol does not name the experiment"
grep -qF "'done [importing]'" "$protocol" && fail "the whole experiment is named as unfinished"
grep -qF "An experiment import did not finish" "$work/leftover/out" || fail "nothing on stderr"

if full_folder "$work/probe"; then
  # GEL: the experiment's images folder (beside the embedded database) is on
  # a full disk.
  mkdir -p "$work/gel/data/Tessarune"
  full_folder "$work/gel/data/Tessarune/tq_images"
  printf 'NEW g\nGROUP c\nGEL %s\nQUIT\n' "$source_dir/tests/fuzz/seeds/image_png/grey16.png" >"$work/gel/run.txt"
  run_batch gel "$work/gel/run.txt"
  [ "$rc" -eq 1 ] || { fail "exit code $rc, expected 1"; cat "$work/gel/out" >&2; }
  lines_after "$work/gel/run.txt.out" GEL | grep -qF "    Tessarune: Cannot save gel: grey16" ||
    fail "no reason under the GEL line"
  lines_after "$work/gel/run.txt.out" GEL | grep -qF "No space left on device" || fail "the reason lacks the cause"
  [ -z "$(find "$work/gel/data/Tessarune/tq_images" -name '*.tif' -o -name '.*' -type f)" ] ||
    fail "a gel image file was left on the full disk"

  # EXPORT: the table goes onto a full disk.
  full_folder "$work/tables"
  printf 'NEW t\nEXPORT %s\nQUIT\n' "$work/tables/results.csv" >"$work/export.txt"
  run_batch export "$work/export.txt"
  [ "$rc" -eq 1 ] || { fail "exit code $rc, expected 1"; cat "$work/export/out" >&2; }
  lines_after "$work/export.txt.out" EXPORT | grep -qF "    Tessarune: Cannot write file" || fail "no reason under the EXPORT line"
  [ "$(ls -A "$work/tables")" = filler ] || fail "a table or a temporary file was left: $(ls -A "$work/tables")"

  # The protocol itself goes onto a full disk: every line runs, but the run
  # that leaves no whole account of itself has failed.
  mkdir -p "$work/protocol-disk"
  if mount -t tmpfs -o size=8k tmpfs "$work/protocol-disk" 2>/dev/null; then
    mounts+=("$work/protocol-disk")
    printf 'QUIT\n' >"$work/protocol-disk/run.txt"
    head -c 8192 /dev/zero >"$work/protocol-disk/filler" 2>/dev/null || true
    run_batch protocol "$work/protocol-disk/run.txt"
    [ "$rc" -eq 1 ] || { fail "exit code $rc, expected 1"; cat "$work/protocol/out" >&2; }
    grep -qF "Cannot write protocol file '$work/protocol-disk/run.txt.out'" "$work/protocol/out" ||
      fail "nothing on stderr"
  else
    fail "cannot mount the protocol's tmpfs"
  fi
else
  echo "unfinished_work_test: cannot mount a tmpfs here; the full-disk cases are skipped"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "unfinished work tests passed"
