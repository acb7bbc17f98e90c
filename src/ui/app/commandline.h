#pragma once
// The program's command line, read before any window or display is needed.
#include <QStringList>

enum class TerminalAnswer { None, Help, Version, UsageError };

struct CommandLine {
    TerminalAnswer answer = TerminalAnswer::None;  // printed on the terminal, then the program ends
    QString screenshotFile;                         // save a picture of the filled window here, then end
    QString error;                                  // for UsageError
    QStringList files;                              // to take in as アプリの追加 does, full paths
};

// --help/-h, --version/-v and --screenshot FILE; Qt's own options are left to
// Qt; other words are files (after "--" even those starting with a dash; a
// file: URL as its local file); any other option is a usage error.
CommandLine readCommandLine(const QStringList& arguments);

// Need a QCoreApplication: they say where the program's files are.
QString helpText();
QString versionText();
// Whether a window can be shown: a display in the environment, or a platform
// chosen for Qt (QT_QPA_PLATFORM, -platform). Always on Windows and macOS.
bool displayAvailable(const QStringList& arguments);
