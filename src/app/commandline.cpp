/*
 * Reads the few options the program answers itself, builds its help and version texts, and tells
 * whether a window can open at all.
 */
#include "app/commandline.h"

#include "common/paths.h"
#include "common/pubfnc.h"
#include "common/settings.h"

#include <QFileInfo>

CommandLine readCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // Index 0 is the program name. Arguments not named here are passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The first help or version seen ends the scan, so "--help --screenshot" shows help
        // without asking for a file name.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.answer = TerminalAnswer::Help;
            return line;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            line.answer = TerminalAnswer::Version;
            return line;
        }
        if (argument == QLatin1String("--screenshot")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                line.answer = TerminalAnswer::UsageError;
                line.error = QStringLiteral("mokuren: --screenshot needs a file name (mokuren --help)\n");
                return line;
            }
            // The file name is consumed so it is not read as an option; a later --screenshot
            // replaces an earlier one.
            line.screenshotFile = arguments[++i];
        }
    }
    return line;
}

QString versionText() { return QStringLiteral("mokuren %1\n").arg(versionNumberText()); }

QString helpText()
{
    // %3 is the folder that holds the shipped x.pid, shown as the program files' folder.
    return QStringLiteral(
               "Usage: mokuren [--screenshot FILE.png] [Qt options]\n"
               "MOKUREN %1: a library of P/ECE apps on the PC, sorted into favourites, and\n"
               "the files of the P/ECE (or of the virtual device pece-emu).\n"
               "\n"
               "  -h, --help               show this help and exit\n"
               "  -v, --version            show the version and exit\n"
               "      --screenshot FILE    start, save a picture of the filled main window, exit\n"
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
    // Elsewhere a window needs an X or Wayland display, an explicit QT_QPA_PLATFORM, or a platform
    // given on the command line as -platform or --platform.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform"));
#endif
}
