#!/usr/bin/env bash
# The program as a whole against a MariaDB server that goes away: a server
# of this test's own (a temporary folder, its own socket), never the one the
# other tests share, since this test stops it.
#
# 1. Server stopped before the start: the batch ends within 30 s, non-zero,
#    with the reason on stderr and in the protocol, no window waiting.
# 2. A database that never had an images folder: the batch takes the default
#    folder, says so in the protocol, and stores its gel images there.
# 3. Server killed (SIGKILL) while PROCESS stores the spots of gel after gel:
#    the program ends within 30 s, non-zero. With the server back, every gel
#    has all its spots or none; the next run takes the failed detection back
#    before anything else (it could not do so while the server was gone),
#    and OPEN and PROCESS finish the work (exit 0).
#
# Usage: server_loss_test.sh PATH/TO/tessarune
set -euo pipefail

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
gel_image="$source_dir/../shared/data/gels/plasma-2de-gray.png"
if [ ! -f "$gel_image" ]; then
  echo "server_loss_test: no real gel scan at $gel_image, test skipped"
  exit 0
fi
if ! command -v mariadbd >/dev/null 2>&1; then
  echo "server_loss_test: no MariaDB server installed, test skipped"
  exit 0
fi
work_prefix=tq-server-loss
# shellcheck source=../support/shell_test_prelude.sh source-path=SCRIPTDIR
source "$source_dir/tests/support/shell_test_prelude.sh"
data="$work/mariadb"
sock="$work/mariadb.sock"
server_pid=""
cleanup_more() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null || true
  fi
}

start_server() {
  mariadbd --no-defaults --user=root --datadir="$data" --socket="$sock" --skip-networking \
    --pid-file="$work/mariadb.pid" --log-error="$work/mariadb.err" \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=1 &
  server_pid=$!
  for _ in $(seq 1 300); do
    if mariadb -uroot --socket="$sock" -e 'SELECT 1' >/dev/null 2>&1; then return 0; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/mariadb.err" >&2
  echo "server_loss_test: the private MariaDB server did not start" >&2
  exit 1
}

# kill_server: SIGKILL, as a crash or an administrator's kill -9.
kill_server() {
  kill -9 "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

maria() { mariadb -uroot --socket="$sock" -N tq_loss "$@"; }

mariadb-install-db --no-defaults --user=root --datadir="$data" \
  --auth-root-authentication-method=normal >"$work/mariadb-install.log" 2>&1
start_server
mariadb -uroot --socket="$sock" <<SQL
CREATE DATABASE tq_loss CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE USER 'tq'@'localhost' IDENTIFIED BY 'tq_pw';
GRANT ALL PRIVILEGES ON tq_loss.* TO 'tq'@'localhost';
SQL
# The schema as the program's MySQL engine creates it; no images folder.
sed 's#^/$#;#' "$source_dir/tests/core/database/golden/schema_mysql.sql" | maria

account="$work/account"
mkdir -p "$account/home" "$account/data" "$account/config/Marvello"
printf 'DB type=3\nDB Server=DRIVER=MariaDB Unicode;SOCKET=%s;DATABASE=tq_loss\n' "$sock" \
  >"$account/config/Marvello/Tessarune.conf"

# Two groups of three copies of one real gel: every gel has the same spots.
for group in a b; do
  mkdir -p "$work/gels/$group"
  for n in 1 2 3; do cp "$gel_image" "$work/gels/$group/$n.png"; done
done

# run_program NAME BATCH_TEXT: starts the program on the batch in the
# background; its stdout and stderr go to $work/NAME.err.
run_program() {
  printf '%b' "$2" >"$work/$1.txt"
  HOME="$account/home" XDG_CONFIG_HOME="$account/config" XDG_DATA_HOME="$account/data" \
    TESSARUNE_DB_PASSWORD=tq_pw "$exe" -login tq "$work/$1.txt" >"$work/$1.err" 2>&1 &
  pid=$!
}

# --- 1. the server is down at the start -------------------------------------
case_name=stopped
kill_server
started=$(date +%s)
run_program stopped 'NEW loss\nQUIT\n'
wait_program 30
[ "$rc" -ne 124 ] || fail "the batch did not end within 30 s (a window waits?)"
[ "$rc" -ne 0 ] || fail "exit status 0"
grep -q "Could not login to the server" "$work/stopped.err" || fail "no reason on stderr: $(cat "$work/stopped.err")"
grep -q "Could not login to the server" "$work/stopped.txt.out" 2>/dev/null || fail "no reason in the protocol"
echo "server_loss_test: stopped server, exit $rc after $(($(date +%s) - started)) s"
start_server

# --- 2 and 3. the images folder, then the server killed during PROCESS --------
case_name=killed
run_program killed "NEW loss\nGROUP a\nGEL $work/gels/a/\nGROUP b\nGEL $work/gels/b/\nPROCESS\nQUIT\n"
# Kill once the first gel's spots are committed: detection goes on with the
# next gel and stores it gel by gel.
killed=""
for _ in $(seq 1 3000); do
  kill -0 "$pid" 2>/dev/null || break
  if [ "$(maria -e 'SELECT COUNT(DISTINCT gel_id) FROM tqt_spots' 2>/dev/null || echo 0)" -ge 1 ]; then
    kill_server
    killed=$(date +%s)
    break
  fi
  sleep 0.05
done
if [ -z "$killed" ]; then
  fail "the batch ended before any gel had spots: $(cat "$work/killed.err")"
  wait_program 1
else
  wait_program 30
  [ "$rc" -ne 124 ] || fail "the program did not end within 30 s of the kill"
  [ "$rc" -ne 0 ] || fail "exit status 0 after the server was killed"
  echo "server_loss_test: server killed during PROCESS, exit $rc after $(($(date +%s) - killed)) s"
  grep -q "Database Error" "$work/killed.err" || fail "no database error on stderr"
  grep -Eq '^\[[0-9:]{8} - [0-9:]{8}\] PROCESS $' "$work/killed.txt.out" || fail "no PROCESS line in the protocol"
fi
case_name=images
images="$account/data/Tessarune/tq_images_tq_loss"
grep -q "The default images folder is now '$images'" "$work/killed.txt.out" ||
  fail "the protocol does not name the new images folder: $(head -n 8 "$work/killed.txt.out")"
[ "$(find "$images" -type f 2>/dev/null | wc -l)" -ge 6 ] || fail "no gel images under $images"

case_name=killed
start_server
# Every gel holds all its spots or none.
maria -e 'SELECT gel_id, COUNT(*) FROM tqt_spots WHERE valid_to IS NULL GROUP BY gel_id' >"$work/after-kill.txt"
detect=$(maria -e "SELECT MIN(id) FROM tqt_operations WHERE oper_type = 'DETECT_SPOTS'")
stored=$(maria -e "SELECT COUNT(*) FROM tqt_spots WHERE valid_from = $detect")
[ "$stored" -gt 0 ] || fail "the cut-off detection stored no spots"
[ "$(maria -e "SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = $detect")" = 0 ] ||
  fail "the detection was closed before the kill; the test killed too late"

run_program finish 'OPEN loss\nPROCESS\nQUIT\n'
wait_program 600
[ "$rc" -eq 0 ] || fail "OPEN and PROCESS after the restart: exit $rc: $(cat "$work/finish.err")"
maria -e 'SELECT gel_id, COUNT(*) FROM tqt_spots WHERE valid_to IS NULL GROUP BY gel_id' >"$work/finished.txt"
[ "$(wc -l <"$work/finished.txt")" -eq 6 ] || fail "not every gel has spots: $(cat "$work/finished.txt")"
[ "$(awk '{print $2}' "$work/finished.txt" | sort -u | wc -l)" -eq 1 ] ||
  fail "the six copies of one gel have different spot counts: $(cat "$work/finished.txt")"
full=$(awk 'NR == 1 {print $2}' "$work/finished.txt")
while read -r gel count; do
  [ "$count" = "$full" ] || fail "gel $gel held $count of its $full spots after the kill"
done <"$work/after-kill.txt"
[ "$(maria -e 'SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL')" -gt 0 ] || fail "no pair match vectors"
[ "$(maria -e "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'MULTIMATCH_SPOTS'")" -ge 1 ] ||
  fail "multi-matching did not run"
[ "$(maria -e "SELECT COUNT(*) FROM tqt_operations WHERE id = $detect")" = 0 ] ||
  fail "the detection that failed with the server is still in the history"
grep -q "Operation $detect (DETECT_SPOTS), which could not be stored, was taken back" "$work/finish.err" ||
  fail "the take-back of operation $detect is not logged: $(head -n 5 "$work/finish.err")"
[ "$(maria -e "SELECT COUNT(*) FROM tqt_operations o WHERE o.oper_type = 'DETECT_SPOTS' AND NOT EXISTS (SELECT 1
  FROM tqt_object_info i WHERE i.object_type = 'OPERATION' AND i.object_id = o.id)")" = 0 ] ||
  fail "a detection of the history lacks its counts"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "server loss tests passed"
