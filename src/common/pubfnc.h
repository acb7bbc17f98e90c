#pragma once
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

// The program's name: the title of its boxes and the start of its caption.
inline const QString kAppTitle = QStringLiteral("MOKUREN");

struct ProgramVersion {
    int major = 0;
    int minor = 21;
    int revision = 0;
};
inline constexpr ProgramVersion kVersion{};

// "0.21": what --version prints and the package carries.
QString versionNumberText();

// "MOKUREN Ver 0.21", with " β<revision>" for a pre-release.
QString captionText(bool preRelease);

// The whole number at the start of a text (blanks skipped, optional sign), as a
// 16-bit count: 0 when the text does not begin with a number.
int leadingCount(const QString& text);

// The number a numbered key (1..N) stands for when it is written the way
// QString::number writes it ("7", not "07", "+7" or "7.0"); 0 for any other
// key. Counts are 16-bit, so longer keys are never numbered ones.
int numberedKey(QStringView key);
