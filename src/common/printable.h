#pragma once
// Text from outside (a device's file names, a folder's) shown to a person:
// control characters would move a terminal's cursor, ring its bell or turn
// a line's direction, so they are written out instead.
#include <QString>

// Tab, line ends and other C0 and C1 controls and DEL as \t, \n, \r and \xNN;
// format characters (direction marks and overrides, zero widths) as \u{XXXX}.
// keepLineBreaks leaves LF and CR LF as they are, for texts laid out in lines.
QString printableText(QStringView text, bool keepLineBreaks = false);
