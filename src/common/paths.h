#pragma once
// Taking paths apart and putting them together. Only the native separator
// separates; quotes, dots and the edge cases behave the same on every platform.
#include <QString>
#include <QStringList>

#include <filesystem>

#ifdef _WIN32
inline constexpr QChar kSep = u'\\';
#else
inline constexpr QChar kSep = u'/';
#endif

QString withTrailingSeparator(const QString& path);
QString withoutTrailingSeparator(const QString& path);
QString quoted(const QString& text);
QString fileNameOf(const QString& path);
QString withoutExtension(const QString& path);
QString extensionOf(const QString& path);
// [0] the directory without a trailing separator, [1] the file name.
QStringList splitPath(const QString& path);
// "WIN": the directory that holds the device software's install record (the
// user's configuration directory here); "SYS": the system library directory.
QString platformDir(const QString& kind);
// The target file relative to the base directory, ".<sep>sub<sep>name" below it.
QString relativePath(const QString& target, const QString& base);

// A path written on Windows (backslashes) or elsewhere (slashes) in native form.
QString nativeSeparators(const QString& path);
// The same file without its "." components ("dir<sep>.<sep>readme.txt" gives
// "dir<sep>readme.txt"); ".." stays, since a link may lie before it.
QString withoutDotComponents(const QString& path);

// The executable's own directory, without a trailing separator.
QString executableDir();
// Tests run the program from a directory of their own.
void setExecutableDirForTesting(const QString& dir);
// A file shipped with the program (x.pid, exec.srf): beside the program, else
// in the installed data folder share/mokuren/ next to its bin/. The path
// beside the program when neither has it.
QString shippedFile(const QString& name);

// Creates the folder with its missing parents, each new one private to the
// user (0700); true when the folder exists afterwards.
bool makePrivateFolder(const QString& dir);

// The program's private runtime folder, per user: the window's single-instance
// socket and the virtual device's socket live there, so both find it alike.
QString runtimeFolder();
// The folder exists, belongs to this user and nobody else may enter it.
bool runtimeFolderIsPrivate();
// Creates the folder (mode 0700) when missing; false when it is not private.
bool prepareRuntimeFolder();

// A path in the file system's encoding and back; plain ASCII, the common case,
// skips the locale's converter.
QByteArray encodeFileName(const QString& path);
// The path for std::filesystem, in the bytes encodeFileName gives.
std::filesystem::path nativePath(const QString& path);
QString decodeFileName(const char* name);
