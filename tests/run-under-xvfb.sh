#!/usr/bin/env bash
# Runs a command under a private X server (and, with WM=1, openbox), so tests
# never touch the user's display and can run in parallel.
set -euo pipefail
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1366x768x24}" -nolisten tcp -maxclients 2048 3>"$tmp/display" >/dev/null 2>&1 &
XPID=$!
WMPID=""
cleanup() {
  if [ -n "$WMPID" ]; then kill "$WMPID" 2>/dev/null || true; fi
  kill "$XPID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# On a loaded machine the server can take a while to start; a test run on a
# display that does not answer fails for no fault of the program, so wait until
# it takes a connection.
for _ in $(seq 600); do
  [ -s "$tmp/display" ] && break
  sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
  echo "run-under-xvfb: Xvfb did not report its display" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
for _ in $(seq 300); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
if ! xdpyinfo >/dev/null 2>&1; then
  echo "run-under-xvfb: the X server on $DISPLAY takes no connection" >&2
  exit 1
fi
if [ "${WM:-0}" = "1" ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  WMPID=$!
  sleep 0.5
fi
unset QT_QPA_PLATFORM
"$@"
