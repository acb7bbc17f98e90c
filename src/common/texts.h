#pragma once
// Texts as the program builds them for people: replaced, cut at a NUL, a few
// names of many, a long text shortened in its middle.
#include <QString>
#include <QStringList>

// Every occurrence of find (non-empty) replaced; the replacement is never searched.
QString replaceAll(const QString& text, const QString& find, const QString& replacement);
// The text before its first NUL.
QString upToFirstNul(const QString& text);
// The first shown names joined by "、", then how many more: "a、b、ほか 3 件".
QString someNames(const QStringList& names, int shown = 10);
// The text as it is when it has at most shown characters, else its start and
// end around "…", shown characters in all: a long path keeps its drive and
// its file name and leaves a box its width.
QString middleElided(const QString& text, int shown = 64);
