#!/usr/bin/env bash
# Sets everything up and starts MOKUREN with the virtual device.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh

# The virtual P/ECE: started in the background unless one already answers
# (it then exits at once). Its flash image lives in ~/.local/share/pece-emu.
mkdir -p "${XDG_RUNTIME_DIR:-/tmp}" 2>/dev/null || true
nohup build/bin/pece-emu >/dev/null 2>&1 &
sleep 0.5

run=(build/bin/mokuren)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop here: give the program a virtual screen.
  run=(xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}")
fi
exec "${run[@]}"
