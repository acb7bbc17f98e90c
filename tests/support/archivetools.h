#pragma once
// Real archives for tests, made by real tools: jlha-utils' lha, zip, Python's
// zipfile and the project's stored-LZH writer for names no archiver makes.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Runs a program in a folder; whether it exited with 0.
bool runTool(const QString& program, const QStringList& arguments, const QString& folder);

// lha: the files (relative to folder) into archive, header level 0..2, method
// "5"/"6"/"7" or "z" (stored).
bool makeLzh(const QString& folder, const QString& archive, const QStringList& files, int level = 2,
             const QString& method = QStringLiteral("5"));
// zip -r: the files (relative to folder) into archive.
bool makeZip(const QString& folder, const QString& archive, const QStringList& files);
// Python's zipfile: entries of raw names (CP932 bytes, "..", links) and data.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;  // data is the link's target
    bool utf8Flag = false;
};
bool makePyZip(const QString& archive, const QList<ZipEntry>& entries);
// The stored-LZH writer: raw names, optional stub before, a CRC broken for one
// entry, the archive cut to cutBytes; headers of level 0, 1 or 2, and the data
// (stored all the same) labelled with another method.
struct LzhEntry {
    QByteArray name;
    QByteArray data;
};
bool makeRawLzh(const QString& archive, const QList<LzhEntry>& entries, const QByteArray& stub = {},
                const QByteArray& badCrcName = {}, int cutBytes = -1, int level = 0,
                const QByteArray& method = "-lh0-");
