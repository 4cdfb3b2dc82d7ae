#!/usr/bin/env bash
# Runs a window test on the X display CTest gave it (tools/test names its
# displays "dN" for ":N" in a resource spec), so that window tests on
# different displays run at once. Without a display from CTest the test runs
# on DISPLAY, one window test at a time (a lock per display): two of them on
# one display would see each other's windows.
set -euo pipefail
given=${CTEST_RESOURCE_GROUP_0_X_DISPLAYS:-}
if [[ "$given" =~ id:d([0-9]+) ]]; then
  export DISPLAY=":${BASH_REMATCH[1]}"
  exec "$@"
fi
lock="${TMPDIR:-/tmp}/tessarune-display-${DISPLAY:-none}.lock"
exec flock "$lock" "$@"
