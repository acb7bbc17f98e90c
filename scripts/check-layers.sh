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
# src/CMakeLists.txt links each folder's library to these alone, so the build
# holds the same line for calls that these lines hold for includes.
allowed() {
    case $1 in
    common) echo "" ;;
    device) echo "common" ;;
    library) echo "common device" ;;
    favorites) echo "common library" ;;
    intake) echo "common library favorites" ;;
    transfer) echo "common library device" ;;
    backup) echo "common device" ;;
    cli) echo "common device library favorites intake transfer backup" ;;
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

# Each include of a file, one a line: "widget HEADER" for a header QtWidgets
# installs, "folder NAME" for a file of the program's own, by the folder it lies
# in ("ui" for widget code). Blanks may stand before and after the "#", as in
# an #ifdef; a header may be named in either case (<QLabel>, <qlabel.h>,
# <QtWidgets/qlabel.h>); a relative path counts from the including file's folder.
includes() {
    awk -v dir="$(dirname "$1")" -v list="$widget_headers" '
        BEGIN {
            while ((getline name < list) > 0)
                widget[tolower(name)] = 1
        }
        # "a/b/../c" -> "a/c", from the top of the tree.
        function clean(path,    parts, n, i, kept, k, out) {
            n = split(path, parts, "/")
            k = 0
            for (i = 1; i <= n; i++) {
                if (parts[i] == "" || parts[i] == ".")
                    continue
                if (parts[i] == "..") {
                    if (k > 0)
                        k--
                    else
                        return ""  # beyond the tree: none of its folders
                    continue
                }
                kept[++k] = parts[i]
            }
            out = ""
            for (i = 1; i <= k; i++)
                out = out (i > 1 ? "/" : "") kept[i]
            return out
        }
        /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
            line = $0
            sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
            opener = substr(line, 1, 1)
            closer = opener == "<" ? ">" : "\""
            name = substr(line, 2)
            end = index(name, closer)
            if (end == 0)
                next
            name = substr(name, 1, end - 1)
            if (opener == "<") {
                lower = tolower(name)
                if (lower ~ /^qtwidgets\//) {
                    print "widget " name
                } else if (index(name, "/") == 0 && (lower in widget)) {
                    print "widget " name
                }
                next
            }
            if (name ~ /^\.\.?\//) {
                # Relative: the folder it lands in.
                path = clean(dir "/" name)
                n = split(path, parts, "/")
                if (parts[1] == "src" && n > 2)
                    print "folder " parts[2]
                else if (parts[1] == "tests" && parts[2] == "ui")
                    print "folder ui"
                else if ((parts[1] == "emulator" || parts[1] == "bridge") && n > 1)
                    print "folder " parts[1]
            } else if (index(name, "/") > 0) {
                # From the top of src/ (or of tests/ in the tests).
                split(name, parts, "/")
                print "folder " parts[1]
            }
        }' "$1"
}

folders=
for dir in src emulator bridge tests bench; do
    [ -d "$dir" ] && folders="$folders $dir"
done
for file in $(find $folders -name '*.h' -o -name '*.cpp' | sort); do
    case $file in
    src/ui/* | tests/ui/* | bench/ui/*) continue ;;
    esac
    found=$(includes "$file")
    # Widgets: a Qt header that QtWidgets installs, or the program's own widget code.
    for header in $(echo "$found" | sed -n 's/^widget //p'); do
        complain "$file: includes <$header>: widget code lives under src/ui/ (tests under tests/ui/, benchmarks under bench/ui/)"
    done
    used_folders=$(echo "$found" | sed -n 's/^folder //p' | sort -u)
    case " $(echo $used_folders) " in
    *" ui "*) complain "$file: includes widget code from src/ui/ (or tests/ui/) outside of it" ;;
    esac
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
    for used in $used_folders; do
        [ "$used" = "$folder" ] && continue
        [ "$used" = ui ] && continue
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
