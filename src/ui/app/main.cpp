#include "ui/app/commandline.h"
#include "ui/app/startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = readCommandLine(arguments);
    if (line.answer != TerminalAnswer::None) {
        // Answered without QApplication: it needs a display, --help must not.
        QCoreApplication core(argc, argv);
        if (line.answer == TerminalAnswer::UsageError) {
            std::fputs(line.error.toLocal8Bit().constData(), stderr);
            return 2;
        }
        const QString text = line.answer == TerminalAnswer::Help ? helpText() : versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    // Without a display Qt aborts with advice about reinstalling: say what is missing instead.
    if (!displayAvailable(arguments)) {
        std::fputs("mokuren: no display: MOKUREN is a desktop program and needs a graphical session "
                   "(DISPLAY or WAYLAND_DISPLAY); pece works the device from a terminal\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    setUpApplication(app);
    return runApplication(line.screenshotFile, line.files);
}
