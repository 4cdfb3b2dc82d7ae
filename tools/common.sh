# Shared by the tools/ scripts: build folders and an Xvfb starter.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# TQ_JOBS caps the build and test jobs on a shared machine.
jobs=${TQ_JOBS:-$(nproc 2>/dev/null || echo 2)}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tessarune-ccache}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# build_fuzz_targets [TARGET...]: the fuzz build (Clang, libFuzzer, the
# sanitizers) in build/fuzz, and the fuzz targets named (default: all of
# them, the fuzz_targets target). tools/fuzz runs what it builds; tools/test
# builds them all, so that a reader change Clang rejects fails CI.
build_fuzz_targets() {
  command -v clang++ >/dev/null || { echo "clang++ is missing (tools/setup installs it)" >&2; return 1; }
  local dir="$top/build/fuzz"
  CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= \
    "-DCMAKE_C_FLAGS=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS=-O1 -gline-tables-only" \
    -DTQ_FUZZ=ON -DTQ_BUILD_TESTS=OFF >/dev/null
  if [ $# -eq 0 ]; then
    cmake --build "$dir" -j "$jobs" --target fuzz_targets
  else
    cmake --build "$dir" -j "$jobs" --target "${@/%/_fuzz}"
  fi
}

# launch_xvfb: starts one private X server on the first free display number,
# sets XVFB_DISPLAY to that number and appends its process id to XVFB_PIDS
# (no subshell: stop_xvfb must see them). "-noreset": by default the server
# resets when its last client leaves and drops any client that connected
# meanwhile, so a program started while a test's xwininfo poll closes could
# not open the display.
XVFB_PIDS=()
launch_xvfb() {
  local n pid
  for n in $(seq 90 140); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 50); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then XVFB_PIDS+=("$pid"); XVFB_DISPLAY=$n; return 0; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}

# start_xvfb: starts a private X server when none is reachable and exports
# DISPLAY; stop_xvfb stops what was started.
start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  launch_xvfb || return 1
  export DISPLAY=":$XVFB_DISPLAY"
}

# start_test_displays FILE COUNT: COUNT private X servers for the window
# tests, written to FILE as a CTest resource spec ("x_displays", one slot
# each), the first of them exported as DISPLAY. Window tests on different
# displays run at once without seeing each other. A display the caller
# already has is not used: its screen size and reset behaviour are unknown.
start_test_displays() {
  local file=$1 count=$2 ids=() n
  while [ ${#ids[@]} -lt "$count" ]; do
    launch_xvfb || break
    ids+=("$XVFB_DISPLAY")
  done
  [ ${#ids[@]} -gt 0 ] || return 1
  export DISPLAY=":${ids[0]}"
  {
    printf '{"version":{"major":1,"minor":0},"local":[{"x_displays":['
    local sep=""
    for n in "${ids[@]}"; do printf '%s{"id":"d%s","slots":1}' "$sep" "$n"; sep=","; done
    printf ']}]}\n'
  } >"$file"
}

stop_xvfb() {
  local pid
  for pid in "${XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  XVFB_PIDS=()
}

# start_mariadb: a private MariaDB server on a socket in the folder $work,
# with a database, user and ODBC data source for the tests and benchmarks;
# exports TESSARUNE_TEST_MARIADB (and the server's pid as
# TESSARUNE_TEST_MARIADB_PID) and sets MARIADB_PID for stop_mariadb.
start_mariadb() {
  local data="$work/mariadb" sock="$work/mariadb.sock"
  mariadb-install-db --no-defaults --user=root --datadir="$data" \
    --auth-root-authentication-method=normal >"$work/mariadb-install.log" 2>&1
  mariadbd --no-defaults --user=root --datadir="$data" --socket="$sock" \
    --skip-networking --pid-file="$work/mariadb.pid" --log-error="$work/mariadb.err" \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 &
  MARIADB_PID=$!
  for _ in $(seq 1 300); do
    if mariadb -uroot --socket="$sock" -e 'SELECT 1' >/dev/null 2>&1; then break; fi
    kill -0 "$MARIADB_PID" 2>/dev/null || { cat "$work/mariadb.err" >&2; return 1; }
    sleep 0.1
  done
  mariadb -uroot --socket="$sock" <<SQL
CREATE DATABASE tessarune_test CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE USER 'tq_test'@'localhost' IDENTIFIED BY 'tq_test_pw';
GRANT ALL PRIVILEGES ON *.* TO 'tq_test'@'localhost';
SQL
  cat >"$work/odbc.ini" <<INI
[tessarune_test]
Driver=MariaDB Unicode
SOCKET=$sock
DATABASE=tessarune_test
INI
  export ODBCINI="$work/odbc.ini"
  export TESSARUNE_TEST_MARIADB="DSN=tessarune_test;UID=tq_test;PWD=tq_test_pw"
  export TESSARUNE_TEST_MARIADB_SOCKET="$sock"
  # the database benchmarks read the server's CPU time from /proc
  export TESSARUNE_TEST_MARIADB_PID="$MARIADB_PID"
}

# stop_mariadb: stops the server start_mariadb started, by its pid.
stop_mariadb() {
  if [ -n "${MARIADB_PID:-}" ]; then
    kill "$MARIADB_PID" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$MARIADB_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$MARIADB_PID" 2>/dev/null || true
  fi
  MARIADB_PID=""
}

export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
