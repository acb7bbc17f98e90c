#pragma once
// Taking paths apart and putting them together. Only the native separator
// separates; quotes, dots and the edge cases behave the same on every platform.
#include <QString>
#include <QStringList>

#ifdef _WIN32
inline constexpr QChar kSep = u'\\';
#else
inline constexpr QChar kSep = u'/';
#endif

QString AddSep(const QString& path);
QString CutSep(const QString& path);
QString DQuote(const QString& text);
QString GetFileName(const QString& path);
QString CutExt(const QString& path);
QString GetExt(const QString& path);
// [0] the directory without a trailing separator, [1] the file name.
QStringList SplitPath(const QString& path);
// "WIN": the directory that holds the device software's install record (the
// user's configuration directory here); "SYS": the system library directory.
QString GetWinDir(const QString& kind);
// The target file relative to the base directory, ".<sep>sub<sep>name" below it.
QString GetRelPath(const QString& target, const QString& base);

// A path written on Windows (backslashes) or elsewhere (slashes) in native form.
QString NativeSeparators(const QString& path);

// The executable's own directory, without a trailing separator.
QString ProgramDir();
// Tests run the program from a directory of their own.
void SetProgramDirForTesting(const QString& dir);

// A path in the file system's encoding and back; plain ASCII, the common case,
// skips the locale's converter.
QByteArray EncodeFileName(const QString& path);
QString DecodeFileName(const char* name);
