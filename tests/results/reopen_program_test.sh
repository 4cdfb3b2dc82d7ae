#!/usr/bin/env bash
# The program itself, twice: a first run of tessarune on a batch file makes an
# experiment of two groups of three generated gels, processes it (detection,
# pair matching, superspots, normalization) and exports its results table; a
# second run, a new process on the same account, opens the experiment and
# exports the table again. The two files must be the same byte for byte: a
# stored experiment gives back what the session that made it showed.
#
# On the embedded SQLite database of a fresh account, and with
# TESSARUNE_TEST_MARIADB_SOCKET on a MariaDB database of its own.
#
# Usage: reopen_program_test.sh PATH/TO/tessarune PATH/TO/write_replicate_gels
set -euo pipefail

exe=$(readlink -f "$1")
write_gels=$(readlink -f "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work_prefix=tq-reopen
# shellcheck source=../support/shell_test_prelude.sh source-path=SCRIPTDIR
source "$source_dir/tests/support/shell_test_prelude.sh"

"$write_gels" "$work/gels"

# run CASE BATCH [ARGS...]: the program on the batch file with the account of
# CASE, to its end (at most five minutes); fails the case on any exit code
# other than 0.
run() {
  local home="$work/$1" batch=$2; shift 2
  mkdir -p "$home/home" "$home/data" "$home/config"
  HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    "$exe" "$@" "$batch" >>"$home/out" 2>&1 &
  pid=$!
  local rc=0
  for _ in $(seq 1 3000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "$(basename "$batch") did not end"; kill -9 "$pid"; fi
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || { fail "$(basename "$batch") ended with exit code $rc"; cat "$home/out" >&2; }
}

# round_trip CASE [ARGS...]: makes, processes and exports, then opens and
# exports in a second process; compares the two tables.
round_trip() {
  case_name=$1; shift
  local dir="$work/$case_name"
  mkdir -p "$dir"
  cat >"$dir/made.txt" <<BATCH
NEW twice
GROUP Control
GEL $work/gels/control/*.tif
GROUP Treated
GEL $work/gels/treated/*.tif
PROCESS
EXPORT $dir/first.csv
QUIT
BATCH
  cat >"$dir/opened.txt" <<BATCH
OPEN twice
EXPORT $dir/second.csv
QUIT
BATCH
  run "$case_name" "$dir/made.txt" "$@"
  run "$case_name" "$dir/opened.txt" "$@"
  if [ ! -s "$dir/first.csv" ] || [ ! -s "$dir/second.csv" ]; then
    fail "a table was not written"
    return
  fi
  [ "$(wc -l <"$dir/first.csv")" -gt 5 ] || fail "the first table holds too few superspots"
  if ! cmp -s "$dir/first.csv" "$dir/second.csv"; then
    fail "the table of the opened experiment differs from the session's"
    diff "$dir/first.csv" "$dir/second.csv" | head -n 6 >&2 || true
  fi
}

round_trip sqlite

if [ -n "${TESSARUNE_TEST_MARIADB_SOCKET:-}" ]; then
  sock=$TESSARUNE_TEST_MARIADB_SOCKET
  name="tq_reopen_$$"
  maria() { mariadb -uroot --socket="$sock" "$@"; }
  maria -e "CREATE DATABASE $name CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"
  sed 's#^/$#;#' "$source_dir/tests/core/database/golden/schema_mysql.sql" | maria "$name"
  # The images folder is set, as after "Set Default Images Folder...".
  maria "$name" <<SQL
INSERT INTO tqt_operations (user_name, date_time, oper_type) VALUES ('test', NOW(), 'SET_DEF_IMAGES_PATH');
INSERT INTO tqt_object_info (valid_from, object_type, info_type, value_str)
  VALUES (LAST_INSERT_ID(), 'DATABASE', 'DEFAULT_IMAGES_PATH', '$work/mariadb-images');
SQL
  mkdir -p "$work/mariadb/config/Marvello" "$work/mariadb-images"
  printf 'DB type=3\nDB Server=DRIVER=MariaDB Unicode;SOCKET=%s;DATABASE=%s\n' "$sock" "$name" \
    >"$work/mariadb/config/Marvello/Tessarune.conf"
  export TESSARUNE_DB_PASSWORD=tq_test_pw
  round_trip mariadb -database "$name" -login tq_test
  unset TESSARUNE_DB_PASSWORD
  maria -e "DROP DATABASE $name"
else
  echo "reopen_program_test: no MariaDB server (TESSARUNE_TEST_MARIADB_SOCKET), MariaDB run skipped"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "reopen program tests passed"
