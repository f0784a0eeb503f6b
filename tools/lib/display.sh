# Sourced by run.sh and test.sh: gives the Wine programs a display.
#
#   start_display     keeps $DISPLAY when one is set; otherwise starts Xvfb on the first free
#                     display number, exports DISPLAY and sets XVFB_PID (not exported: a
#                     program started from here shares the display, never stops it)
#
# A display number is free only when Xvfb actually comes up on it: another root or network
# namespace may hold the same number without a lock file here, so a server that dies at
# once moves us to the next number instead of leaving a dead DISPLAY behind.
start_display() {
  # XVFB_PID names only a server this script started: one inherited from a caller (whose
  # display this script then shares) must never be stopped here.
  XVFB_PID=
  [ -n "${DISPLAY:-}" ] && return 0
  command -v Xvfb >/dev/null ||
    { echo "${0##*/}: Xvfb is missing (Debian's xvfb; tools/install-deps.sh run installs it)" >&2; return 1; }
  local n tries log
  log=$(mktemp)
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 &
    XVFB_PID=$!
    for tries in $(seq 100); do
      [ -e /tmp/.X11-unix/X$n ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e /tmp/.X11-unix/X$n ]; then
      export DISPLAY=:$n
      rm -f "$log"
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  echo "${0##*/}: Xvfb did not start on any display from :90 to :140; its last words:" >&2
  sed 's/^/  /' "$log" >&2
  rm -f "$log"
  return 1
}
