#!/usr/bin/env bash
# Starts the program on the simulated instrument. Without a display it says
# how to get one instead of letting Qt abort.
set -euo pipefail
prog="$1"; shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found. Run Calderix from a desktop session, or under a virtual display:"
  echo "    xvfb-run -a make run"
  exit 1
fi
exec "$prog" "$@"
