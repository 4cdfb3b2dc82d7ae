# shellcheck shell=bash
# The start that the program-level shell tests share, sourced (not run) by
# them after `set -euo pipefail`, with `work_prefix` set to the name their
# temporary folder starts with:
# - without a usable X display the sourcing script starts again, with its
#   own arguments, under an Xvfb of its own (a 1280x1024x24 screen);
# - the toolkit's settings for a program under Xvfb, no splash wait, and no
#   database password taken over from the caller's environment;
# - `work`, a fresh temporary folder, and `pid`, the program started last:
#   at exit a program still running is killed, then the script's own
#   `cleanup_more` runs when it defines one (servers, mounts), then the
#   folder goes;
# - `wait_program SECONDS` waits for the program `pid` started in the
#   background to end and sets `rc` (124 when it had to be killed);
# - `fail MESSAGE` says on stderr that the case named in `case_name` failed
#   and counts it in `failures`.

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@"
fi
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 TESSARUNE_SPLASH_MS=0
unset TESSARUNE_DB_PASSWORD

work=$(mktemp -d "/tmp/${work_prefix:?set before sourcing the prelude}.XXXXXX")
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
# shellcheck disable=SC2154 # case_name belongs to the sourcing script
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

# wait_program SECONDS: waits for the program's end; sets rc (124 when it
# was still running and had to be killed).
wait_program() {
  local tenths=$(($1 * 10))
  for _ in $(seq 1 "$tenths"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rc=124
  else
    rc=0
    wait "$pid" || rc=$?
  fi
  pid=""
}
