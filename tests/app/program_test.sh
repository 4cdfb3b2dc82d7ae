#!/usr/bin/env bash
# The program as a whole: starts it under X with fresh accounts (temporary
# HOME and XDG folders), finds its main window by process id, checks the
# window geometry and the settings file, and closes it the way a session
# logout does (SIGTERM), which must store the geometry and exit 0. A
# settings file that is a named pipe is left alone: the program comes up
# with a notice and ends on SIGTERM, and a batch run runs with the reason in
# its protocol.
#
# With a batch file on the command line the database opens first (a fresh
# account gets the embedded SQLite file; with TESSARUNE_TEST_MARIADB_SOCKET a
# MariaDB database of its own, reached with "-login" and
# TESSARUNE_DB_PASSWORD), then the batch runs with no one at the screen.
# A failed connection would show the "Database Error" dialog and wait for a
# person: that case is tested in-process, where the dialog is answered.
# A batch that ends with QUIT closes the program with exit code 0, leaving
# its protocol "<batch>.out" and the new experiment in the database. A batch
# run that cannot go on ends by itself, as no one may be at the screen: one
# that stopped at an unknown command with exit code 1 and its protocol
# complete, and one whose batch file or protocol cannot be opened with exit
# code 1 after saying so on stderr. One that ran every line without QUIT
# leaves the window open. Batch file names that are not ASCII run, under the
# C locale too, as the bytes given; a connection option whose value is not
# UTF-8 ends the program with code 2 and the reason on stderr. "--help" and
# "-h" print the usage and end with 0 without a display; an option the
# program does not know ends it with 2, named on stderr.
#
# Usage: program_test.sh PATH/TO/tessarune
set -euo pipefail

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work_prefix=tq-program
# shellcheck source=../support/shell_test_prelude.sh source-path=SCRIPTDIR
source "$source_dir/tests/support/shell_test_prelude.sh"

# start CASE [ARGS...]: a fresh account under $work/CASE, program in the
# background; its output goes to $work/CASE/out.
start() {
  case_name=$1; shift
  home="$work/$case_name"
  mkdir -p "$home/home" "$home/data"
  : "${config_home:=$home/config}"
  HOME="$home/home" XDG_CONFIG_HOME="$config_home" XDG_DATA_HOME="$home/data" \
    "$exe" "$@" >"$home/out" 2>&1 &
  pid=$!
  unset config_home
}

# main_window: prints the id of the shown top-level window titled "Tessarune"
# that belongs to $pid, waiting up to a minute (sanitizer builds start
# slowly). The frame exists unmapped while the splash shows.
main_window() {
  local id
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || return 1
    for id in $(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Tessarune\":" {print $1}'); do
      if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" &&
         xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# geometry ID: "X Y WIDTH HEIGHT" of a window.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}

# stop: SIGTERM, then the exit code must be 0.
stop() {
  if ! kill -TERM "$pid" 2>/dev/null; then
    # Gone before it was asked to close: say how, instead of ending the script.
    local early=0
    wait "$pid" || early=$?
    pid=""
    fail "exited by itself with code $early"; cat "$home/out" >&2
    return 0
  fi
  local rc=0
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "still running 30 s after SIGTERM"; kill -9 "$pid"
  fi
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || { fail "exit code $rc"; cat "$home/out" >&2; }
}

settings_file() { echo "$work/$1/config/Marvello/Tessarune.conf"; }

# A fresh account: the window shows, and closing it writes the five keys into
# a settings file only its owner can read.
start fresh
if id=$(main_window); then
  stop
  file=$(settings_file fresh)
  for key in xPos yPos width height Maximized; do
    grep -q "^$key=" "$file" 2>/dev/null || fail "no $key in the settings file"
  done
  [ "$(stat -c %a "$file" 2>/dev/null)" = 600 ] || fail "settings file mode is not 600"
else
  fail "no main window titled Tessarune"; stop
fi

# check_geometry CASE SETTINGS EXPECTED: starts with SETTINGS as the settings
# file and expects the main window at EXPECTED ("x y width height").
check_geometry() {
  mkdir -p "$work/$1/config/Marvello"
  printf '%b' "$2" >"$(settings_file "$1")"
  start "$1"
  if id=$(main_window); then
    [ "$(geometry "$id")" = "$3" ] || fail "geometry $(geometry "$id"), expected $3"
  else
    fail "no main window"
  fi
  stop
}

# A stored place off screen reopens at 0,0 with 964 x 600.
check_geometry offscreen 'xPos=-5\nyPos=100\nwidth=1200\nheight=900\n' "0 0 964 600"
# A damaged settings file gives the defaults.
check_geometry corrupt '\001\002garbage\n[unclosed\n=novalue\nxPos=abc\nwidth=12x\n' "30 50 964 600"

# A settings folder that cannot be created does not stop the program.
mkdir -p "$work/unwritable"
: >"$work/unwritable/blocker"
config_home="$work/unwritable/blocker/config"
start unwritable
main_window >/dev/null || fail "no main window"
stop

# A settings file that is a named pipe held the start-up for ever, and
# SIGTERM did not end it. The program comes up on settings in memory, says
# why on stderr and in a notice that waits for no answer, and SIGTERM ends
# it; the pipe stays a pipe. A batch run with such a file runs to its end
# with the reason in its protocol.
# shown_windows: how many shown top-level windows titled "Tessarune" $pid has.
shown_windows() {
  local id count=0
  for id in $(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Tessarune\":" {print $1}'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" &&
       xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      count=$((count + 1))
    fi
  done
  echo "$count"
}
mkdir -p "$work/fifo/config/Marvello"
mkfifo "$(settings_file fifo)"
start fifo
if main_window >/dev/null; then
  for _ in $(seq 1 100); do [ "$(shown_windows)" -ge 2 ] && break; sleep 0.1; done
  [ "$(shown_windows)" -ge 2 ] || fail "no notice beside the main window"
  stop
else
  fail "no main window with a named pipe as settings file"; stop
fi
grep -qF "The settings file '$(settings_file fifo)' is not a regular file" "$work/fifo/out" ||
  fail "the settings pipe is not reported on stderr"
[ -p "$(settings_file fifo)" ] || fail "the settings pipe was replaced"

# Arguments that name no batch file start the program normally.
start leftovers -login
main_window >/dev/null || fail "no main window"
stop
start twofiles a.txt b.txt
main_window >/dev/null || fail "no main window"
stop

# run_batch CASE [ARGS...]: runs to the end (at most two minutes); sets rc.
run_batch() {
  start "$@"
  rc=0
  for _ in $(seq 1 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "batch run did not end"; kill -9 "$pid"; fi
  wait "$pid" || rc=$?
  pid=""
}

# check_protocol CASE BATCH: the run ended with exit code 0 and wrote the
# protocol of BATCH with its head and the lines of NEW x and QUIT.
check_protocol() {
  [ "$rc" -eq 0 ] || { fail "exit code $rc, expected 0"; cat "$work/$1/out" >&2; }
  local protocol="$2.out"
  if [ -f "$protocol" ]; then
    [ "$(head -n 1 "$protocol")" = "Halvorith Tessarune Protocol" ] || fail "protocol head: $(head -n 1 "$protocol")"
    grep -Eq '^\[[0-9:]{8} - [0-9:]{8}\] NEW x$' "$protocol" || fail "no NEW line in the protocol"
    grep -Eq '^\[[0-9:]{8} - [0-9:]{8}\] QUIT $' "$protocol" || fail "no QUIT line in the protocol"
    grep -q '^Total processing time: ' "$protocol" || fail "no total time in the protocol"
  else
    fail "no protocol file $protocol"
  fi
}

current_name_count="SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'EXPERIMENT' AND info_type = 'NAME'
  AND value_str = 'x' AND valid_to IS NULL"

# A fresh account: the embedded database is created, then the batch runs.
mkdir -p "$work/batch"
printf '# a fresh account\r\nNEW x\r\nQUIT\r\n' >"$work/batch/run.txt"
run_batch batch "$work/batch/run.txt"
check_protocol batch "$work/batch/run.txt"
db="$work/batch/data/Tessarune/tq_data.db"
if [ -f "$db" ]; then
  [ "$(sqlite3 "$db" "SELECT version FROM tqt_versions WHERE object='TQ_SCHEMA'")" = 42 ] ||
    fail "the new database has no schema version 42"
  [ "$(sqlite3 "$db" "$current_name_count")" = 1 ] || fail "the database holds no experiment x"
else
  fail "no database file at $db"
fi

# A batch run with a named pipe as settings file runs to its end, the
# reason in its protocol.
mkdir -p "$work/fifobatch/config/Marvello"
mkfifo "$(settings_file fifobatch)"
printf 'NEW x\nQUIT\n' >"$work/fifobatch/run.txt"
run_batch fifobatch "$work/fifobatch/run.txt"
check_protocol fifobatch "$work/fifobatch/run.txt"
grep -qF "    Tessarune: The settings file '$(settings_file fifobatch)' is not a regular file" \
  "$work/fifobatch/run.txt.out" || fail "the settings pipe is not in the protocol"
[ -p "$(settings_file fifobatch)" ] || fail "the settings pipe was replaced by the batch run"

# A batch file that does not exist: reported, no protocol, exit code 1.
run_batch missing "$work/missing.txt"
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
grep -qF "Cannot open batch file '$work/missing.txt'" "$work/missing/out" || fail "no report on stderr"
[ ! -e "$work/missing.txt.out" ] || fail "a protocol without a batch file"

# A protocol file that cannot be created.
printf 'QUIT\n' >"$work/blocked.txt"
mkdir -p "$work/blocked.txt.out"
run_batch blocked "$work/blocked.txt"
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
grep -qF "Cannot open protocol file '$work/blocked.txt.out'" "$work/blocked/out" || fail "no report on stderr"

# A typing error in a batch that a scheduler started: the run stops at the
# unknown command, the protocol says so and ends, and so does the program.
mkdir -p "$work/typo"
printf 'NEW x\nGRUOP g\nQUIT\n' >"$work/typo/run.txt"
run_batch typo "$work/typo/run.txt"
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
protocol="$work/typo/run.txt.out"
grep -Eq '^\[[0-9:]{8} - [0-9:]{8}\] GRUOP ERROR - UNKNOWN COMMAND!$' "$protocol" || fail "no failed line in the protocol"
grep -q '^Total processing time: ' "$protocol" || fail "the protocol has no end"
! grep -q '\] QUIT' "$protocol" || fail "the run went on after the unknown command"

# Unattended runs (cron: the C locale) of batch files whose names are not
# ASCII. The name reaches the program as the bytes the system passed: a
# UTF-8 name used to turn into another name ("bÃ¤tch.txt", which does not
# exist), and one that is not UTF-8 into the UTF-8 one (which then ran in
# its place) or, under a UTF-8 locale, into nothing (no batch ran and the
# window waited). Both files lie in one folder, each making its own
# experiment; every run must end with 0 and the protocol beside its file.
mkdir -p "$work/names"
utf8_name=$(printf 'b\303\244tch.txt')
latin1_name=$(printf 'b\344tch.txt')
printf 'NEW from utf8\nQUIT\n' >"$work/names/$utf8_name"
printf 'NEW from latin1\nQUIT\n' >"$work/names/$latin1_name"
# check_named_run CASE LOCALE NAME EXPERIMENT
check_named_run() {
  LC_ALL=$2 run_batch "$1" "$work/names/$3"
  [ "$rc" -eq 0 ] || { fail "exit code $rc, expected 0"; cat "$work/$1/out" >&2; }
  local protocol="$work/names/$3.out"
  if [ -f "$protocol" ]; then
    grep -qF "Batch file: $work/names/$3" "$protocol" || fail "the protocol names another batch file"
    grep -Eq "^\[[0-9:]{8} - [0-9:]{8}\] NEW $4\$" "$protocol" || fail "the protocol has no NEW $4"
    rm -f "$protocol"
  else
    fail "no protocol beside the batch file"
  fi
  local db="$work/$1/data/Tessarune/tq_data.db"
  [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'EXPERIMENT'
    AND info_type = 'NAME' AND value_str = '$4' AND valid_to IS NULL" 2>/dev/null)" = 1 ] ||
    fail "the database holds no experiment '$4'"
}
check_named_run utf8-c C "$utf8_name" "from utf8"
check_named_run latin1-c C "$latin1_name" "from latin1"
check_named_run latin1-utf8 C.UTF-8 "$latin1_name" "from latin1"

# A connection option whose value is not UTF-8 text cannot reach the
# database as it was meant: the program says so on stderr and ends with 2
# before it runs anything, without showing the value.
LC_ALL=C run_batch badlogin -login "$(printf 'b\344r')" "$work/names/$utf8_name"
[ "$rc" -eq 2 ] || { fail "exit code $rc, expected 2"; cat "$work/badlogin/out" >&2; }
grep -qF "tessarune: the value of -login is not UTF-8 text" "$work/badlogin/out" || fail "no reason on stderr"
[ ! -e "$work/names/$utf8_name.out" ] || fail "the batch ran"

# A batch EXPORT over an existing file: the question and the answer the run
# gave (No: the file stays) both stand in the protocol under the line,
# which failed, as the table was not written.
mkdir -p "$work/overwrite"
printf 'kept\n' >"$work/overwrite/table.gdt"
printf 'NEW x\nEXPORT %s\nQUIT\n' "$work/overwrite/table.gdt" >"$work/overwrite/run.txt"
run_batch overwrite "$work/overwrite/run.txt"
[ "$rc" -eq 1 ] || { fail "exit code $rc, expected 1"; cat "$work/overwrite/out" >&2; }
protocol="$work/overwrite/run.txt.out"
grep -qF "File '$work/overwrite/table.gdt' exits! Delete file?" "$protocol" || fail "no question in the protocol"
grep -q "Answered: No" "$protocol" || fail "no answer in the protocol"
[ "$(cat "$work/overwrite/table.gdt")" = kept ] || fail "the existing file was changed"

# --help and -h print the usage on stdout and end with 0 before anything
# starts: no display is needed (none is given here, so a window could not
# open) and nothing is written into the account.
for flag in --help -h; do
  case_name=usage$flag
  mkdir -p "$work/$case_name/home"
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/$case_name/home" XDG_CONFIG_HOME="$work/$case_name/config" \
    XDG_DATA_HOME="$work/$case_name/data" "$exe" "$flag" >"$work/$case_name/stdout" 2>"$work/$case_name/stderr" || rc=$?
  [ "$rc" -eq 0 ] || { fail "exit code $rc, expected 0"; cat "$work/$case_name/stderr" >&2; }
  grep -q '^Usage: tessarune ' "$work/$case_name/stdout" || fail "no usage on stdout"
  for word in -database -login -password 'Batch form' NEW OPEN GROUP GEL PROCESS EXPORT CLEARSPOTS \
              CLEARMATCHMATRIX DELETE QUIT; do
    grep -qF -- "$word" "$work/$case_name/stdout" || fail "the usage does not name $word"
  done
  [ ! -s "$work/$case_name/stderr" ] || { fail "output on stderr"; cat "$work/$case_name/stderr" >&2; }
  [ ! -e "$work/$case_name/config" ] && [ ! -e "$work/$case_name/data" ] || fail "the account was written"
done

# An option the program does not know (a typing error) is named on stderr
# with the usage, and the program ends with 2 by itself, before any window
# or database; so does a password that would begin with '-', unnamed.
run_batch unknown --bogus
[ "$rc" -eq 2 ] || { fail "exit code $rc, expected 2"; cat "$work/unknown/out" >&2; }
grep -qF "tessarune: unknown option '--bogus'" "$work/unknown/out" || fail "the option is not named on stderr"
grep -q '^Usage: tessarune ' "$work/unknown/out" || fail "no usage with the error"
[ ! -e "$work/unknown/data/Tessarune" ] || fail "the database was opened"
run_batch dashpassword -password -s3cret "$work/names/$utf8_name"
[ "$rc" -eq 2 ] || { fail "exit code $rc, expected 2"; cat "$work/dashpassword/out" >&2; }
! grep -qF "s3cret" "$work/dashpassword/out" || fail "the password was shown"
[ ! -e "$work/names/$utf8_name.out" ] || fail "the batch ran"

# A batch that ran every line without QUIT leaves the window for the user to
# go on with what it made; its protocol is complete.
mkdir -p "$work/noquit"
printf 'NEW x\n' >"$work/noquit/run.txt"
start noquit "$work/noquit/run.txt"
main_window >/dev/null || fail "no main window after a batch without QUIT"
for _ in $(seq 1 600); do grep -q '^Total processing time: ' "$work/noquit/run.txt.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^Total processing time: ' "$work/noquit/run.txt.out" || fail "the protocol has no end"
stop

# MariaDB: the login from the command line, the password from the environment.
if [ -n "${TESSARUNE_TEST_MARIADB_SOCKET:-}" ]; then
  case_name=mariadb
  sock=$TESSARUNE_TEST_MARIADB_SOCKET
  name="tq_program_$$"
  maria() { mariadb -uroot --socket="$sock" "$@"; }
  maria -e "CREATE DATABASE $name CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"
  sed 's#^/$#;#' "$source_dir/tests/core/database/golden/schema_mysql.sql" | maria "$name"
  # The images folder is set, as after "Set Default Images Folder...";
  # without it the first open would ask for one.
  maria "$name" <<SQL
INSERT INTO tqt_operations (user_name, date_time, oper_type) VALUES ('test', NOW(), 'SET_DEF_IMAGES_PATH');
INSERT INTO tqt_object_info (valid_from, object_type, info_type, value_str)
  VALUES (LAST_INSERT_ID(), 'DATABASE', 'DEFAULT_IMAGES_PATH', '$work/mariadb-images');
SQL
  mkdir -p "$work/mariadb/config/Marvello" "$work/mariadb-images"
  # The MySQL engine takes its database from the data source ("DB Server").
  printf 'DB type=3\nDB Server=DRIVER=MariaDB Unicode;SOCKET=%s;DATABASE=%s\n' "$sock" "$name" \
    >"$(settings_file mariadb)"
  printf 'NEW x\nQUIT\n' >"$work/mariadb/run.txt"
  export TESSARUNE_DB_PASSWORD=tq_test_pw
  run_batch mariadb -database "$name" -login tq_test "$work/mariadb/run.txt"
  unset TESSARUNE_DB_PASSWORD
  check_protocol mariadb "$work/mariadb/run.txt"
  [ "$(maria -N "$name" -e "$current_name_count")" = 1 ] || fail "the MariaDB database holds no experiment x"
  maria -e "DROP DATABASE $name"
else
  echo "program_test: no MariaDB server (TESSARUNE_TEST_MARIADB_SOCKET), MariaDB run skipped"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "program tests passed"
