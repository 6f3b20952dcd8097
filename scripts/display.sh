# Sourced by the run and test scripts: a virtual X display when none is set.
# start_virtual_display WIDTHxHEIGHT: starts Xvfb on a free display, exports DISPLAY, and sets
# xvfb_pid (empty when a display was already there).
start_virtual_display() {
  xvfb_pid=""
  [ -z "${DISPLAY:-}" ] || return 0
  local n display=""
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
  done
  Xvfb "$display" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  sleep 1
}
