#pragma once
// Finding files on disk the way Windows does: names match without regard to
// case, and directories list in case-insensitive name order.
#include <QString>
#include <QStringList>

// The full path of an existing file or directory, or empty. A bare or relative
// name is looked for beside the program, in the working directory, the system
// and Windows directories and along PATH.
QString findPath(const QString& name);

// Depth-first search of dir's tree for the first ordinary file matching pattern
// ("*" and "?" wildcards): a directory's own files before its subdirectories.
QString searchFile(const QString& dir, const QString& pattern);

// The path as it is on disk, each component matched without case when the exact
// name is missing; empty when some component does not exist.
QString resolveCase(const QString& path);

// Whether an existing path lies inside folder (or is folder itself) once
// links and "." / ".." are resolved on both: a link out of the folder is outside.
bool liesWithin(const QString& path, const QString& folder);

// The visible entries of a directory (no names starting with "."), each list
// in case-insensitive name order. Links count as what they point to.
struct DirListing {
    QStringList files;
    QStringList dirs;
    QStringList linkedDirs;  // those of dirs that are symbolic links
};
DirListing listDirAll(const QString& dir);

enum class DirEntries { Files, Dirs };
QStringList listDir(const QString& dir, DirEntries kind);

// Windows wildcard match, case ignored; "*.*" matches every name.
bool matchWildcard(const QString& pattern, const QString& name);

// Case-insensitive name order, stable for names differing only in case.
bool nameLess(const QString& a, const QString& b);
