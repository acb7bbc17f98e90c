/*
 * Builds archives for tests by running outside programs through runTool: lha and zip over files
 * already in a folder, and Python scripts for archives with raw name bytes, links, stubs, broken
 * CRCs or cut lengths. Entry names and data reach the scripts as hex in files inside a temporary
 * directory, which is removed when each function returns, after the program has finished.
 */
#include "support/archivetools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

bool runTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merged channels put stdout and stderr into the one text the warning prints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A run over 60 s, a failure to start, a crash or a nonzero exit code all count as failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

bool makeLzh(const QString& folder, const QString& archive, const QStringList& files, int level, const QString& method)
{
    // lha's command is c, the header level, the method and q: level 2 with method "5" gives
    // "c2o5q", and method "z" gives "c2zq" for stored data.
    const QString command = QStringLiteral("c%1%2q").arg(level).arg(method == QLatin1String("z") ? QStringLiteral("z")
                                                                                              : QStringLiteral("o") + method);
    return runTool(QStringLiteral("lha"), QStringList{command, archive} + files, folder);
}

bool makeZip(const QString& folder, const QString& archive, const QStringList& files)
{
    // -q keeps zip quiet; -r takes folders among the files with everything below them.
    return runTool(QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), archive} + files, folder);
}

namespace {

// The entries as a file of hex fields the scripts below read.
QString entryFile(const QTemporaryDir& dir, const QList<QByteArray>& lines)
{
    // The file lives in dir, so it lasts only as long as dir; if it can't be opened, the script
    // finds no entries file and runTool returns false.
    const QString path = dir.filePath(QStringLiteral("entries.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        for (const QByteArray& line : lines)
            file.write(line + "\n");
    return path;
}

}  // namespace

bool makePyZip(const QString& archive, const QList<ZipEntry>& entries)
{
    QTemporaryDir dir;
    QList<QByteArray> lines;
    for (const ZipEntry& e : entries)
        lines << e.name.toHex() + " " + e.data.toHex() + " " + (e.symlink ? "1" : "0") + " " + (e.utf8Flag ? "1" : "0");
    const QString list = entryFile(dir, lines);
    // In the script the name is decoded as cp437 only to fill ZipInfo; the override stores the raw
    // bytes. create_system 3 marks Unix so the mode in external_attr's high 16 bits counts:
    // 0o120777 a symlink, 0o100644 a regular file. Bit 0x800 is zip's UTF-8 name flag.
    const QString script = QStringLiteral(R"(
import sys, zipfile
class RawInfo(zipfile.ZipInfo):
    # The name goes in as the bytes given: zipfile would store it as UTF-8.
    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits
out, entries = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for line in open(entries):
        name, data, link, utf8 = line.split(' ')
        info = RawInfo()
        info.raw_name = bytes.fromhex(name)
        info.filename = info.raw_name.decode('cp437')
        info.create_system = 3
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = ((0o120777 if link == '1' else 0o100644) << 16)
        if utf8.strip() == '1':
            info.flag_bits |= 0x800
        z.writestr(info, bytes.fromhex(data))
)");
    return runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, list}, dir.path());
}

bool makeRawLzh(const QString& archive, const QList<LzhEntry>& entries, const QByteArray& stub,
                const QByteArray& badCrcName, int cutBytes, int level, const QByteArray& method)
{
    QTemporaryDir dir;
    // Each entry's data goes into its own file d0, d1 and so on, passed as "hex:<name in
    // hex>=<path>" so any name bytes survive.
    QStringList arguments{QStringLiteral(MOKUREN_LZH_WRITER), archive};
    int n = 0;
    for (const LzhEntry& e : entries) {
        const QString data = dir.filePath(QStringLiteral("d%1").arg(n++));
        QFile file(data);
        // A file that can't be written stops before the writer runs.
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(e.data);
        file.close();
        arguments << QStringLiteral("hex:") + QString::fromLatin1(e.name.toHex()) + u'=' + data;
    }
    // Options go in only when given: an empty stub, an empty CRC name or a negative cut leaves
    // them out.
    if (!stub.isEmpty()) {
        const QString stubFile = dir.filePath(QStringLiteral("stub"));
        QFile file(stubFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(stub);
        file.close();
        arguments << QStringLiteral("--stub") << stubFile;
    }
    if (!badCrcName.isEmpty())
        arguments << QStringLiteral("--bad-crc") << QString::fromLatin1(badCrcName);
    if (cutBytes >= 0)
        arguments << QStringLiteral("--cut") << QString::number(cutBytes);
    // Level and method are always passed, even at their defaults.
    arguments << QStringLiteral("--level") << QString::number(level) << QStringLiteral("--method")
              << QString::fromLatin1(method);
    return runTool(QStringLiteral("python3"), arguments, dir.path());
}
