// pece-emu: the virtual P/ECE. Owns a device image and answers the device link.
//   pece-emu [--image FILE] [--sectors N] [--max-files N] [--bios X.YY]
//            [--stop-after N] [--drop-after N]
//            [--rate BYTES_PER_SECOND] [--latency MS]   run the device
//   pece-emu status [--image FILE]                    BIOS, clock, last started program, space
//   pece-emu ls [--image FILE]                        the files on the device
#include "emuserver.h"
#include "flashimage.h"

#include "common/cp932.h"
#include "common/programversion.h"
#include "device/devicestate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// The image lives under the user's generic data folder; main creates the folder before the first
// save.
QString defaultImagePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/pece-emu/flash.img");
}

// out is written only on success, so a rejected value leaves the field at its default or loaded
// value, such as -1 for a fault option not given.
bool parseInt(const QString& text, int min, int max, int& out)
{
    bool ok = false;
    int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    out = v;
    return true;
}

// "1.20", "1.5" (1.50) or "1.05", as a version is written: the minor part is
// hundredths, so one digit stands for tens.
bool parseBios(const QString& text, int& major, int& minor)
{
    // Exactly one dot and a minor part of one or two characters: "1", "1." and "1.234" are refused
    // here.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 2 || parts[1].isEmpty() || parts[1].size() > 2)
        return false;
    // isDigit also accepts digits outside ASCII, such as full-width ones; the second test keeps
    // only '0' to '9'.
    for (QChar c : parts[1])
        if (!c.isDigit() || c.unicode() > u'9')
            return false;
    if (!parseInt(parts[0], 0, 255, major) || !parseInt(parts[1], 0, 99, minor))
        return false;
    // One digit is tens: "1.5" reads 5 and becomes 50, while "1.05" reads 5 and stays 5.
    if (parts[1].size() == 1)
        minor *= 10;
    // A version the program would not believe is no version to run with.
    return isDeviceBiosVersion(major, minor);
}

// Every error path prints one line on stderr, prefixed with the program's name, and exits with
// code 2.
int fail(const QString& message)
{
    QTextStream(stderr) << "pece-emu: " << message << "\n";
    return 2;
}

// Each part is zero-padded to a fixed width, so year 7 and month 3 print as 0007-03.
QString clockText(const DeviceClock& c)
{
    if (!c.set)
        return QStringLiteral("not set");
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(c.year, 4, 10, QChar(u'0'))
        .arg(c.month, 2, 10, QChar(u'0'))
        .arg(c.day, 2, 10, QChar(u'0'))
        .arg(c.hour, 2, 10, QChar(u'0'))
        .arg(c.minute, 2, 10, QChar(u'0'))
        .arg(c.second, 2, 10, QChar(u'0'));
}

// Only reads the image and never saves it, so status and ls can show an image while a device runs
// with it. Any command other than status prints the ls form.
int printState(const QString& command, const QString& path)
{
    QString error;
    std::optional<FlashImage> image = FlashImage::load(path, &error);
    if (!image)
        return fail(QStringLiteral("%1: %2").arg(path, error));
    QTextStream out(stdout);
    if (command == QLatin1String("status")) {
        out << "image: " << path << "\n";
        // The minor part is padded to two digits, so 1 and 5 print as 1.05, matching how parseBios
        // reads a version.
        out << "bios: " << image->biosMajor << "." << QString::number(image->biosMinor).rightJustified(2, u'0') << "\n";
        out << "clock: " << clockText(image->clock) << "\n";
        out << "started: " << (image->lastStarted.isEmpty() ? QStringLiteral("(nothing)") : cp932::decode(image->lastStarted)) << "\n";
        out << "files: " << image->files.size() << " of " << image->maxFiles << "\n";
        out << "free: " << image->freeSectors() << " of " << image->sectors << " sectors\n";
    } else {
        for (const FlashFile& f : image->files)
            out << cp932::decode(f.name) << "\t" << f.data.size() << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pece-emu"));
    QCoreApplication::setApplicationVersion(versionNumberText());
    // Only the help texts read these defaults; a new image gets the same values from FlashImage's
    // own initialisers.
    const FlashImage defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The virtual P/ECE for MOKUREN: keeps a device image and answers the device link.\n"
                       "Without a command it runs the device until stopped; \"status\" and \"ls\" show an image."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("status or ls; none runs the device"),
                                 QStringLiteral("[status|ls]"));
    QCommandLineOption imageOption(QStringLiteral("image"),
                                   QStringLiteral("Device image file (default %1).").arg(defaultImagePath()),
                                   QStringLiteral("FILE"), defaultImagePath());
    QCommandLineOption sectorsOption(
        QStringLiteral("sectors"),
        QStringLiteral("Capacity in 4,096-byte sectors (default %1 for a new image).").arg(defaults.sectors),
        QStringLiteral("N"));
    QCommandLineOption filesOption(QStringLiteral("max-files"),
                                   QStringLiteral("Directory entries (default %1 for a new image).").arg(defaults.maxFiles),
                                   QStringLiteral("N"));
    QCommandLineOption biosOption(
        QStringLiteral("bios"),
        QStringLiteral("BIOS version, such as 1.20; 1.5 means 1.50 (default %1.%2 for a new image).")
            .arg(defaults.biosMajor)
            .arg(defaults.biosMinor, 2, 10, QChar(u'0')),
        QStringLiteral("X.YY"));
    QCommandLineOption stopOption(QStringLiteral("stop-after"), QStringLiteral("Stop answering after N requests."), QStringLiteral("N"));
    QCommandLineOption dropOption(QStringLiteral("drop-after"), QStringLiteral("Drop the connection after N requests."), QStringLiteral("N"));
    QCommandLineOption rateOption(QStringLiteral("rate"),
                                  QStringLiteral("Carry at most N bytes a second, both ways, as a slow cable does (default: no limit)."),
                                  QStringLiteral("N"));
    QCommandLineOption latencyOption(QStringLiteral("latency"),
                                     QStringLiteral("Answer each request MS milliseconds late (default 0)."), QStringLiteral("MS"));
    parser.addOptions({imageOption, sectorsOption, filesOption, biosOption, stopOption, dropOption, rateOption,
                       latencyOption});
    parser.process(app);

    const QString path = parser.value(imageOption);
    const QStringList args = parser.positionalArguments();
    // Commands are handled before the link check, so they work while a device is running.
    if (!args.isEmpty()) {
        if (args.size() != 1 || (args[0] != QLatin1String("status") && args[0] != QLatin1String("ls")))
            return fail(QStringLiteral("unknown command; use status or ls"));
        return printState(args[0], path);
    }

    // A second device is refused before its image is read or written.
    QString busy;
    if (!EmuServer::placeIsFree(&busy))
        return fail(busy);

    FlashImage image;
    // A missing image starts from defaults. An existing image that cannot be read stops the run
    // before anything overwrites it.
    if (QFileInfo::exists(path)) {
        QString error;
        std::optional<FlashImage> loaded = FlashImage::load(path, &error);
        if (!loaded)
            return fail(QStringLiteral("%1: %2 (left untouched)").arg(path, error));
        image = *loaded;
    }
    FaultOptions faults;
    // Options are applied over the loaded image, so they can change an existing image's capacity,
    // directory size or BIOS. The save below writes that change to the file.
    if (parser.isSet(sectorsOption) && !parseInt(parser.value(sectorsOption), 1, kMostDeviceSectors, image.sectors))
        return fail(QStringLiteral("--sectors takes a number from 1 to %1").arg(kMostDeviceSectors));
    if (parser.isSet(filesOption) && !parseInt(parser.value(filesOption), 1, kMostDeviceEntries, image.maxFiles))
        return fail(QStringLiteral("--max-files takes a number from 1 to %1").arg(kMostDeviceEntries));
    if (parser.isSet(biosOption) && !parseBios(parser.value(biosOption), image.biosMajor, image.biosMinor))
        return fail(QStringLiteral("--bios takes a version such as 1.20"));
    // Fault counts may be 0. --rate starts at 1 because 0 is what FaultOptions takes as no limit.
    if (parser.isSet(stopOption) && !parseInt(parser.value(stopOption), 0, 1 << 30, faults.stopAfter))
        return fail(QStringLiteral("--stop-after takes a number"));
    if (parser.isSet(dropOption) && !parseInt(parser.value(dropOption), 0, 1 << 30, faults.dropAfter))
        return fail(QStringLiteral("--drop-after takes a number"));
    if (parser.isSet(rateOption) && !parseInt(parser.value(rateOption), 1, 1 << 30, faults.bytesPerSecond))
        return fail(QStringLiteral("--rate takes a number of bytes a second"));
    if (parser.isSet(latencyOption) && !parseInt(parser.value(latencyOption), 0, 60000, faults.latencyMs))
        return fail(QStringLiteral("--latency takes a number of milliseconds up to 60000"));

    // Saving before listening creates the file with the options applied and reports an unwritable
    // path now, before any request arrives.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path))
        return fail(QStringLiteral("cannot write %1").arg(path));

    EmuServer server(image, path, faults);
    QString error;
    if (!server.listen(&error))
        return fail(error);
    QTextStream(stderr) << "pece-emu: answering with " << path << "\n";
    // The event loop serves the link until the application quits, and its result becomes the exit
    // code.
    return QCoreApplication::exec();
}
