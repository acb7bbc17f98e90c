#!/bin/sh
# scripts/check-layers.sh against small trees: a tree that keeps the layers
# passes, and each way a wrong include has been written before fails, naming
# the file that holds it.
#
# Usage: tests/layers/check_layers_test.sh [source tree]
set -eu
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check="$root/scripts/check-layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0

# A tree whose core keeps the layers: the library uses common and the device.
tree() {
    rm -rf "$scratch/tree"
    mkdir -p "$scratch/tree/src/common" "$scratch/tree/src/device" "$scratch/tree/src/library"
    printf '#pragma once\n' >"$scratch/tree/src/common/paths.h"
    printf '#pragma once\n#include "common/paths.h"\n' >"$scratch/tree/src/device/devicemodel.h"
    printf '#include "common/paths.h"\n#include "device/devicemodel.h"\n#include "fileset.h"\n#include <QString>\n' \
        >"$scratch/tree/src/library/fileset.cpp"
    printf '#pragma once\n#include <QtCore/qstring.h>\n' >"$scratch/tree/src/library/fileset.h"
}

# The tree with one more file holding text, which the check must refuse by naming that file.
refused() {
    what=$1
    file=$2
    text=$3
    tree
    mkdir -p "$(dirname "$scratch/tree/$file")"
    printf '%s\n' "$text" >"$scratch/tree/$file"
    if sh "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
        echo "FAIL: $what passed the check" >&2
        failed=1
    elif ! grep -q "^$file: " "$scratch/out"; then
        echo "FAIL: $what: the check did not name $file:" >&2
        cat "$scratch/out" >&2
        failed=1
    else
        echo "ok: $what"
    fi
}

tree
if sh "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
    echo "ok: a tree that keeps the layers"
else
    echo "FAIL: a tree that keeps the layers was refused:" >&2
    cat "$scratch/out" >&2
    failed=1
fi

refused "a relative path to a folder above" src/common/names.cpp '#include "../device/devicemodel.h"'
refused "a relative path from a nested folder" src/common/deep/names.cpp '#include "../../library/fileset.h"'
refused "blanks around the # in an #ifdef" src/device/panel.cpp '#ifdef SHOW
#  include <QWidget>
#endif'
refused "a QtWidgets header in lower case" src/library/button.cpp '#include <QtWidgets/qpushbutton.h>'
refused "a widget header by its file name" src/device/label.cpp '#include <qlabel.h>'
refused "widget code by a relative path" src/library/view.cpp '#include "../ui/library/applistview.h"'

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "check-layers refuses every wrong include it was shown"
