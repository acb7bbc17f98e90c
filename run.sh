#!/usr/bin/env bash
# Sets everything up and starts MOKUREN with the virtual device.
#   ./run.sh                        start the program
#   ./run.sh --screenshot FILE.png  start everything, save a picture of the main
#                                   window with its lists filled, and exit
set -euo pipefail
cd "$(dirname "$0")"

screenshot=""
case "${1:-}" in
  "") ;;
  --screenshot)
    if [ -z "${2:-}" ]; then echo "run.sh: --screenshot needs a file name" >&2; exit 2; fi
    screenshot="$(realpath -m -- "$2")" ;;
  *) echo "usage: ./run.sh [--screenshot FILE.png]" >&2; exit 2 ;;
esac

scripts/setup-deps.sh
# Only what runs: the program (with its icons) and the virtual device.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target mokuren pece-emu mokuren_icons

# A private runtime folder where the session has none: the program and the
# device meet there.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # Qt speaks up about a runtime folder that is missing, not ours or not
  # private: one of our own, made private, or a fresh one.
  runtime="/tmp/runtime-$(id -u)"
  mkdir -p -m 700 "$runtime" 2>/dev/null || true
  if [ ! -O "$runtime" ] || [ "$(stat -c %a "$runtime" 2>/dev/null)" != 700 ]; then
    runtime="$(mktemp -d)"
  fi
  export XDG_RUNTIME_DIR="$runtime"
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}"
state="${XDG_STATE_HOME:-$HOME/.local/state}/mokuren"
mkdir -p "$state"

# First start: a demo library and settings pointing at it, so the first look
# is a working window. Any later start is the program's own business.
settings="$(build/bin/mokuren --help | sed -n 's/^Settings file: //p')"
if [ -n "$settings" ] && [ ! -e "$settings" ]; then
  python3 scripts/make-demo-library.py "$data/mokuren/demo" --settings "$settings" \
    --record "${XDG_CONFIG_HOME:-$HOME/.config}/PIECEKTZ.INI" --piece "$data/pece-emu"
  echo "run.sh: first start: a demo library of sample apps in $data/mokuren/demo, settings in $settings"
fi

# The virtual P/ECE, stopped again when the program ends. One that already
# answers is used as it is (the new one then refuses to start).
log="$state/pece-emu.log"
emu=""
stop_device() { if [ -n "$emu" ]; then kill "$emu" 2>/dev/null || true; wait "$emu" 2>/dev/null || true; fi; }
trap stop_device EXIT
build/bin/pece-emu >"$log" 2>&1 &
emu=$!
for _ in $(seq 100); do
  if grep -q "answering with" "$log"; then break; fi
  if ! kill -0 "$emu" 2>/dev/null; then
    wait "$emu" || true
    emu=""
    if grep -q "a device already answers" "$log"; then
      echo "run.sh: a virtual device is already running; using it"
      break
    fi
    echo "run.sh: the virtual device did not start ($log):" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -n "$emu" ] && ! grep -q "answering with" "$log"; then
  echo "run.sh: the virtual device did not answer in time ($log):" >&2
  cat "$log" >&2
  exit 1
fi

run=(build/bin/mokuren)
if [ -n "$screenshot" ]; then run+=(--screenshot "$screenshot"); fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no desktop here: running on a virtual screen (Xvfb)"
  run=(xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}")
fi
status=0
"${run[@]}" || status=$?
if [ -n "$screenshot" ] && [ "$status" -eq 0 ]; then echo "run.sh: picture saved as $screenshot"; fi
exit "$status"
