/*
 * Reads the argument list once, before any window exists. Qt's own options are passed over, along
 * with their value when it is given as the next word. Help and version end the read at once, and
 * --screenshot takes the next word. Any other word is a file, kept as an absolute native path. The
 * first unknown option or missing value ends the read as a usage error. The other functions give
 * the terminal's texts and judge from the environment whether a window can open.
 */
#include "ui/app/commandline.h"

#include "common/paths.h"
#include "common/programversion.h"
#include "common/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Qt's own options, which Qt takes out of the command line itself (with one
// dash or two): those that take a value and those that do not.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),          QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),     QStringLiteral("session"),            QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("display"),            QStringLiteral("name"),
    QStringLiteral("geometry"),        QStringLiteral("title"),              QStringLiteral("icon"),
    QStringLiteral("visual"),
};
// These are matched only as the whole word: "-reverse=1" is none of them and ends as an unknown
// option.
const QStringList kQtFlags = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"), QStringLiteral("dograb"),
    QStringLiteral("sync"),    QStringLiteral("testability"),
};

// Every error points at the help. The returned line keeps no files or screenshot gathered before
// the error.
CommandLine usageError(const QString& message)
{
    CommandLine line;
    line.answer = TerminalAnswer::UsageError;
    line.error = QStringLiteral("mokuren: %1 (mokuren --help)\n").arg(message);
    return line;
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool onlyFiles = false;
    // A file: URL becomes its local path. Any other word is a path made absolute against the
    // current folder, e.g. "a.pfs" run from /tmp gives /tmp/a.pfs.
    const auto takeFile = [&line](const QString& argument) {
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        line.files << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (onlyFiles) {
            takeFile(argument);
            continue;
        }
        // Only the first "--" switches to files; a later one is itself taken as a file.
        if (argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        // Qt's options, "-style=fusion" and "-qmljsdebugger=..." among them.
        if (argument.startsWith(u'-')) {
            // One dash or two give the same bare word: "--style=fusion" and "-style=fusion" both
            // give "style=fusion", named "style".
            const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            const QString name = bare.section(u'=', 0, 0);
            if (kQtFlags.contains(bare) || (bare.contains(u'=') && (kQtOptionsWithValue.contains(name) ||
                                                                   name == QLatin1String("qmljsdebugger"))))
                continue;
            // Given without "=", the value is the next word: "-style fusion" skips both words, and
            // a "-style" at the end is an error.
            if (kQtOptionsWithValue.contains(bare)) {
                if (i + 1 >= arguments.size())
                    return usageError(QStringLiteral("%1 needs a value").arg(argument));
                ++i;
                continue;
            }
        }
        // Help and version win over whatever follows them, but an error before them has already
        // ended the read.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.answer = TerminalAnswer::Help;
            return line;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            line.answer = TerminalAnswer::Version;
            return line;
        }
        // An empty next word is refused, and a second --screenshot replaces the first.
        if (argument == QLatin1String("--screenshot")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                return usageError(QStringLiteral("--screenshot needs a file name"));
            line.screenshotFile = arguments[++i];
            continue;
        }
        // This catches a dash word that is neither Qt's nor ours, a lone "-" among them.
        if (argument.startsWith(u'-'))
            return usageError(QStringLiteral("unknown option %1").arg(argument));
        if (!argument.isEmpty())
            takeFile(argument);
    }
    return line;
}

QString versionText() { return QStringLiteral("mokuren %1\n").arg(versionNumberText()); }

QString helpText()
{
    return QStringLiteral(
               "Usage: mokuren [--screenshot FILE.png] [Qt options] [FILE...]\n"
               "MOKUREN %1: a library of P/ECE apps on the PC, sorted into favourites, and\n"
               "the files of the P/ECE (or of the virtual device pece-emu).\n"
               "\n"
               "  -h, --help               show this help and exit\n"
               "  -v, --version            show the version and exit\n"
               "      --screenshot FILE    start, save a picture of the filled main window, exit\n"
               "  FILE...                  take in each archive or app file as アプリの追加 does;\n"
               "                           a window that runs already takes them\n"
               "\n"
               "Settings file: %2\n"
               "  (MOKUREN.INI beside the program when it is there and may be written,\n"
               "  otherwise $XDG_CONFIG_HOME/mokuren/, by default ~/.config/mokuren/)\n"
               "Program files: %3\n"
               "See mokuren(1).\n")
        .arg(versionNumberText(), settingsFilePath(),
             QFileInfo(shippedFile(QStringLiteral("x.pid"))).absolutePath());
}

bool displayAvailable(const QStringList& arguments)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(arguments);
    return true;
#else
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    // Only the separate-word forms count here: "-platform=name" is not matched, though
    // readCommandLine passes it over as Qt's.
    return arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform"));
#endif
}
