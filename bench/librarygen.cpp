/*
 * Builds, once per process, a large app library in a temporary folder: 400 top folders, each with
 * 4 subfolders, and 5 apps in every one of the 2,000 folders, 10,000 apps in all. Each app is a
 * PEX with a title and icon. It also gets an info file (.MKI), a file-set list with a data file
 * (.PFS), or nothing extra, chosen by its number. Ten favourites of 20 entries each are then drawn
 * from the apps' install files, and the settings' paths are filled in. floorWalk reads the same
 * bytes a scan needs with plain stdio, as a lower bound to compare against. peakRssMiB reports the
 * process's peak resident size.
 */
#include "librarygen.h"

#include "common/paths.h"
#include "favorites/favouritesstore.h"
#include "pexwriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr int kTopFolders = 400;
constexpr int kSubFolders = 4;  // 400 + 1,600 = 2,000 folders
constexpr int kAppsPerFolder = 5;
constexpr int kFavourites = 10;
constexpr int kAppsPerFavourite = 20;

void writeApp(const QString& folder, int n, QStringList& installFiles)
{
    QString name = QStringLiteral("APP%1").arg(n);
    QByteArray icon = makeIconBlock([n](int x, int y) { return (x * y + n) % 4; });
    // Each app's third argument varies with n, from 2000 to 4999.
    writeFile(folder + name + ".PEX", makePex(QStringLiteral("ゲーム%1").arg(n), icon, 2000 + n % 3000));
    // n % 3 picks the kind: n = 0 gets an info file, n = 1 a file-set list, n = 2 only the PEX.
    // installFiles records the file that installs each app.
    switch (n % 3) {
    case 0:
        writeFile(folder + name + ".MKI", "[INSTALL]\r\nTITLE=Game " + QByteArray::number(n) +
                                               "\r\nVERSION=1.0\r\nBIOS=1.18\r\nMESSAGE=line$nline\r\n"
                                               "[FILES]\r\nPEX=" + name.toLatin1() + ".PEX\r\nN=1\r\n"
                                               "[CREATOR]\r\nNAME=someone\r\n");
        installFiles << folder + name + ".MKI";
        break;
    case 1:
        writeFile(folder + name + ".PFS", name.toLatin1() + ".PEX\r\n" + name.toLatin1() + ".DAT\r\n");
        writeFile(folder + name + ".DAT", QByteArray(100, 'd'));
        installFiles << folder + name + ".PFS";
        break;
    default:
        installFiles << folder + name + ".PEX";
    }
}

}  // namespace

GeneratedLibrary& generatedLibrary()
{
    // A function-local static, so the library is written only on the first call, even when several
    // benchmarks use it.
    static GeneratedLibrary lib = [] {
        GeneratedLibrary l;
        QString base = withTrailingSeparator(l.dir.path()) + "base/";
        QStringList installFiles;
        for (int t = 0; t < kTopFolders; ++t) {
            QString top = base + QStringLiteral("dir%1/").arg(t);
            // s = -1 stands for the top folder itself, so each top folder and its 4 subfolders get
            // 5 apps each.
            for (int s = -1; s < kSubFolders; ++s) {
                QString folder = s < 0 ? top : top + QStringLiteral("sub%1/").arg(s);
                for (int a = 0; a < kAppsPerFolder; ++a)
                    writeApp(folder, l.apps++, installFiles);
            }
        }
        Settings& settings = l.settings;
        settings.iniPath = withTrailingSeparator(l.dir.path()) + "MOKUREN.INI";
        FavouritesStore favourites(settings.iniPath);
        QStringList names;
        for (int f = 0; f < kFavourites; ++f) {
            names << QStringLiteral("お気に入り%1").arg(f);
            for (int a = 0; a < kAppsPerFavourite; ++a)
                favourites.addApp(names.back(), installFiles[(f * kAppsPerFavourite + a) * 37 % installFiles.size()]);
        }
        favourites.setNames(names);
        settings.baseDir = base;
        settings.pieceDir = withTrailingSeparator(l.dir.path()) + "piece/";
        settings.defaultIconPath = settings.pieceDir + "APP/MENU2/P.PID";
        return l;
    }();
    return lib;
}

// Also reads every info file and file-set list whole when withAppFiles is set:
// bytes the scan cannot do without, unlike the bare floor.
int floorWalk(const std::filesystem::path& dir, bool withAppFiles)
{
    int images = 0;
    std::vector<std::filesystem::path> subdirs;
    // Files are handled before any subfolder is entered; subfolders are walked after this folder's
    // listing ends.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_directory()) {
            subdirs.push_back(entry.path());
            continue;
        }
        if (withAppFiles && (entry.path().extension() == ".MKI" || entry.path().extension() == ".PFS")) {
            // A single read of up to 4,096 bytes, more than the generated info and file-set files
            // hold.
            if (std::FILE* f = std::fopen(entry.path().c_str(), "rb")) {
                char buffer[4096];
                benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, f));
                std::fclose(f);
            }
            continue;
        }
        // .DAT files are skipped, and so are .MKI and .PFS files when withAppFiles is false.
        if (entry.path().extension() != ".PEX")
            continue;
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        if (!f)
            continue;
        unsigned char header[8] = {}, title[24] = {}, icon[256] = {};
        // A short read leaves zeros, as the scan's own reader pads.
        size_t got = std::fread(header, 1, sizeof header, f);
        // The title's offset is the little-endian 16-bit value in header bytes 4 and 5, e.g. 0x20
        // and 0x01 give 0x120 = 288. Bytes 6 and 7 give the icon's offset in the same way.
        std::fseek(f, header[4] | (header[5] << 8), SEEK_SET);
        got += std::fread(title, 1, sizeof title, f);
        std::fseek(f, header[6] | (header[7] << 8), SEEK_SET);
        got += std::fread(icon, 1, sizeof icon, f);
        std::fclose(f);
        benchmark::DoNotOptimize(icon);
        benchmark::DoNotOptimize(got);
        // Counts every PEX that opened, so a full generated library gives 10,000.
        ++images;
    }
    for (const auto& sub : subdirs)
        images += floorWalk(sub, withAppFiles);
    return images;
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1,024 gives MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

