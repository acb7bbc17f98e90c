#!/usr/bin/env bash
# Sets everything up and starts MOKUREN.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh

run=(build/bin/mokuren)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop here: give the program a virtual screen.
  run=(xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}")
fi
exec "${run[@]}"
