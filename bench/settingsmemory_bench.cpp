// Peak memory of a start of the program over a large settings file: 200
// favourites of 5,000 apps each (about 67 MB), against a start over a settings
// file of one line (the program's own). Each start is the real program, run
// to its filled window (--screenshot) on the offscreen platform; its peak
// resident size comes from the system. x_file: what the large file costs over
// the program's own, in file sizes (goal: at most 3).
#include "benchutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace {

// A place of its own for a start: settings, the install record, an empty library.
struct StartPlace {
    QTemporaryDir dir;
    QString config() const { return dir.path() + QStringLiteral("/config"); }
    QString settings() const { return config() + QStringLiteral("/mokuren/MOKUREN.INI"); }

    explicit StartPlace(int favourites, int apps)
    {
        QDir().mkpath(config() + QStringLiteral("/mokuren"));
        QDir().mkpath(dir.path() + QStringLiteral("/base"));
        QDir().mkpath(dir.path() + QStringLiteral("/piece"));
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        QFile::setPermissions(dir.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
        QFile record(config() + QStringLiteral("/PIECEKTZ.INI"));
        record.open(QIODevice::WriteOnly);
        record.write("[PIECE]\r\nDIR=" + (dir.path() + QStringLiteral("/piece/")).toUtf8() + "\r\n");
        QFile file(settings());
        file.open(QIODevice::WriteOnly);
        QByteArray text = "[MAIN]\r\nDIR=" + (dir.path() + QStringLiteral("/base/")).toUtf8() + "\r\n";
        if (favourites > 0) {
            text += "[Favorite]\r\nN=" + QByteArray::number(favourites) + "\r\n";
            for (int f = 1; f <= favourites; ++f)
                text += QByteArray::number(f) + "=Favourite" + QByteArray::number(f) + "\r\n";
        }
        file.write(text);
        for (int f = 1; f <= favourites; ++f) {
            QByteArray section = "[Favourite" + QByteArray::number(f) + "]\r\nN=" + QByteArray::number(apps) + "\r\n";
            for (int i = 1; i <= apps; ++i)
                section += QByteArray::number(i) + "=/home/someone/Documents/pece/apps/f" + QByteArray::number(f) +
                           "/game" + QByteArray::number(i).rightJustified(5, '0') + "/game.mki\r\n";
            file.write(section);
        }
    }
};

// The peak resident size of one start, in MiB; -1 when it did not end well.
double startPeakMiB(const StartPlace& place)
{
    const QByteArray program = MOKUREN_PATH;
    const QByteArray shot = (place.dir.path() + QStringLiteral("/shot.png")).toLocal8Bit();
    std::vector<QByteArray> env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + place.config().toLocal8Bit(),
                                   "XDG_RUNTIME_DIR=" + (place.dir.path() + QStringLiteral("/runtime")).toLocal8Bit(),
                                   "HOME=" + place.dir.path().toLocal8Bit()};
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray flag = "--screenshot";
    char* argv[] = {const_cast<char*>(program.constData()), flag.data(), const_cast<char*>(shot.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_StartWithLargeSettings(benchmark::State& state)
{
    const StartPlace small(0, 0);
    const StartPlace large(200, 5000);
    const double fileMiB = static_cast<double>(QFileInfo(large.settings()).size()) / (1024.0 * 1024.0);
    double own = 0, peak = 0;
    for (auto _ : state) {
        own = startPeakMiB(small);
        peak = startPeakMiB(large);
    }
    state.counters["file_MiB"] = fileMiB;
    state.counters["own_MiB"] = own;
    state.counters["peak_MiB"] = peak;
    state.counters["x_file"] = own > 0 && peak > 0 ? (peak - own) / fileMiB : -1;  // goal: at most 3
}
BENCHMARK(BM_StartWithLargeSettings)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
