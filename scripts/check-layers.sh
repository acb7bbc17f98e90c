#!/bin/sh
# Keeps the layers as the folders say: only files under src/ui/, tests/ui/ and bench/ui/
# may show anything (include a QtWidgets header or the widget code), and no
# folder of the core includes from a folder that builds on it.
#
# Usage: scripts/check-layers.sh [source tree]
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# The folders of the core, each with the folders it may include besides itself.
allowed() {
    case $1 in
    common) echo "" ;;
    library) echo "common" ;;
    favorites) echo "common library" ;;
    device) echo "common library" ;;
    intake) echo "common library favorites" ;;
    backup) echo "common library device" ;;
    cli) echo "common library favorites device intake backup" ;;
    emulator) echo "common device" ;;
    bridge) echo "common device emulator" ;;
    *) echo "?" ;;
    esac
}

# Every header QtWidgets installs, by name: <QWidget>, <QtWidgets/QLabel>, ...
widget_headers=$(mktemp)
trap 'rm -f "$widget_headers"' EXIT
qt_include=$(pkg-config --variable=includedir Qt6Widgets 2>/dev/null || true)
for dir in "$qt_include/QtWidgets" /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
    if [ -d "$dir" ]; then
        ls "$dir" >"$widget_headers"
        break
    fi
done
if [ ! -s "$widget_headers" ]; then
    echo "check-layers: the QtWidgets headers are not installed" >&2
    exit 2
fi
echo QtWidgets >>"$widget_headers"

failed=0
complain() {
    echo "$1" >&2
    failed=1
}

for file in $(find src emulator bridge tests bench -name '*.h' -o -name '*.cpp' | sort); do
    case $file in
    src/ui/* | tests/ui/* | bench/ui/*) continue ;;
    esac
    # Widgets: a Qt header that QtWidgets installs, or the program's own widget code.
    for header in $(grep -o '^#include <\(QtWidgets/\)\?Q[A-Za-z]*>' "$file" | sed 's/.*[<\/]\(Q[A-Za-z]*\)>/\1/'); do
        if grep -qx "$header" "$widget_headers"; then
            complain "$file: includes <$header>: widget code lives under src/ui/ (tests under tests/ui/, benchmarks under bench/ui/)"
        fi
    done
    if grep -q '^#include "ui/' "$file"; then
        complain "$file: includes widget code from src/ui/ (or tests/ui/) outside of it"
    fi
    # Folders of the core include only the folders beneath them.
    case $file in
    src/*) folder=$(echo "$file" | cut -d/ -f2) ;;
    emulator/*) folder=emulator ;;
    bridge/*) folder=bridge ;;
    *) continue ;;
    esac
    may=$(allowed "$folder")
    if [ "$may" = "?" ]; then
        complain "$file: the folder $folder has no place in the layers (scripts/check-layers.sh)"
        continue
    fi
    for used in $(grep -o '^#include "[a-z]*/' "$file" | sed 's/#include "\([a-z]*\)\//\1/' | sort -u); do
        [ "$used" = "$folder" ] && continue
        case " $may " in
        *" $used "*) ;;
        *) complain "$file: $folder includes from $used, which builds on it or stands beside it" ;;
        esac
    done
done

if [ "$failed" -ne 0 ]; then
    echo "check-layers: the layers do not hold" >&2
    exit 1
fi
echo "check-layers: every folder includes only what lies beneath it"
