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

# start_xvfb: starts a private X server when none is reachable and exports
# DISPLAY; sets XVFB_PID for stop_xvfb.
start_xvfb() {
  XVFB_PID=""
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then export DISPLAY=":$n"; return 0; fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
}

export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
