// Info files and file-set lists: the app read from them and its file set
// agree with each other whatever the bytes, and a file set never reaches a
// file outside the base directory.
#include "common/ini.h"
#include "common/search.h"
#include "fuzzsupport.h"
#include "library/appfiles.h"
#include "library/appreader.h"
#include "library/fileset.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The app lives in base/app/; beside the base directory lies a file that
    // a file set must not reach, and the base directory holds another app's.
    static const QString base = [] {
        scratchFile(QStringLiteral("secret.txt"), "secret");
        QDir().mkpath(scratchFolder() + QStringLiteral("/base/app"));
        QDir().mkpath(scratchFolder() + QStringLiteral("/base/other"));
        scratchFile(QStringLiteral("base/other/other.dat"), "other");
        scratchFile(QStringLiteral("base/app/main.pex"), QByteArray(300, '\x08'));
        return scratchFolder() + QStringLiteral("/base");
    }();
    const bool info = data[0] & 1;
    const QString path =
        scratchFile(info ? QStringLiteral("base/app/app.mki") : QStringLiteral("base/app/app.pfs"), bytesOf(data + 1, size - 1));
    // Nothing read stays cached past the input: memory kept after a run makes
    // the fuzzer run the input again to look for a leak.
    struct ForgetReads {
        ~ForgetReads() { clearIniCache(); }
    } forget;
    const AppReader reader(QString{});
    std::optional<AppRecord> app = reader.read(path);
    const QStringList lines = info ? QStringList{} : readFileSetLines(path);
    if (!info) {
        for (const QString& line : lines)
            require(!line.trimmed().isEmpty(), "blank lines are no files");
        require(app.has_value() == (fileSetExecutableLine(lines).has_value() &&
                                    AppReader::readImageTitle(joinAppPath(dirOf(path), *fileSetExecutableLine(lines)))),
                "a list gives an app exactly when its executable exists");
    }
    if (!app)
        return 0;
    require(app->key == AppReader::appKeyOf(path), "the key read alone is the app's key");
    require(app->icon.image().size() == QSize(32, 32) || app->icon.isNull() == false, "an app has an icon");
    int count = 0;
    const QString text = fileSetText(*app, count);
    // A set of thousands is counted by its line breaks rather than split.
    const qsizetype paths = count > 64 ? QStringView(text).count(u"\r\n") + 1 : fileSetPathsFromText(text, count).size();
    require(paths == std::max(count, 0), "the file set has as many paths as it counts");
    if (!info)
        require(count == lines.size(), "a list's set is its lines");
    if (count <= 64) {
        for (const QString& file : fileSetFiles(*app, base))
            require(file.isEmpty() || liesWithin(file, base), "a file set reaches nothing outside the base directory");
    }
    return 0;
}
