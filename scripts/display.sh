# Sourced by the run and test scripts: a virtual X display when none is set.
# start_virtual_display WIDTHxHEIGHT: starts Xvfb on a free display, waits until it answers,
# exports DISPLAY, and sets xvfb_pid (empty when a display was already there).
start_virtual_display() {
  xvfb_pid=""
  [ -z "${DISPLAY:-}" ] || return 0
  local n _
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || {
      Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      # Up once it answers; a server that exits at once lost the number to another one.
      for _ in $(seq 1 100); do
        if DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
          export DISPLAY=:$n
          return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    }
  done
  echo "No virtual display could be started (Xvfb)." >&2
  return 1
}
