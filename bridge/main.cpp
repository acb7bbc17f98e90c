// pece-bridge: a real P/ECE on the device link. Loads the device maker's
// library and answers where pece-emu answers, so that MOKUREN and pece talk
// to the device on its cable as they talk to the virtual one.
//   pece-bridge --library FILE [--reply-timeout MS]
// Prints "ready" once it listens. Exit status: 0 after SIGTERM or SIGINT;
// 2 when it cannot start (the library cannot be loaded or lacks a function,
// another device answers); 3 after a library call that did not return in time.
#include "bridgeserver.h"
#include "devicelibrary.h"
#include "scratchfolder.h"

#include "common/programversion.h"
#include "device/devicesession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << "pece-bridge: " << message << "\n";
    return 2;
}

#ifndef _WIN32
// SIGTERM and SIGINT reach the event loop through a socket pair: a handler may
// do no more than write a byte.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

void endOnSignals(BridgeServer& server)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &server);
    QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server, notifier] {
        notifier->setEnabled(false);
        server.end();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
#else
void endOnSignals(BridgeServer&) {}
#endif

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pece-bridge"));
    QCoreApplication::setApplicationVersion(versionNumberText());
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A P/ECE on its cable for MOKUREN: loads the device maker's library and answers the device "
                       "link where pece-emu would, until stopped."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption libraryOption(QStringLiteral("library"), QStringLiteral("The device maker's library to load."),
                                     QStringLiteral("FILE"));
    QCommandLineOption timeoutOption(
        QStringLiteral("reply-timeout"),
        QStringLiteral("Milliseconds a call of the library is given, besides its bytes' time (default %1).")
            .arg(kDefaultReplyTimeoutMs),
        QStringLiteral("MS"), QString::number(kDefaultReplyTimeoutMs));
    parser.addOptions({libraryOption, timeoutOption});
    parser.process(app);

    if (!parser.isSet(libraryOption) || !parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("give the device maker's library: pece-bridge --library FILE"));
    bool ok = false;
    const int replyTimeoutMs = parser.value(timeoutOption).toInt(&ok);
    if (!ok || replyTimeoutMs < 100 || replyTimeoutMs > 600000)
        return fail(QStringLiteral("--reply-timeout takes milliseconds from 100 to 600000"));

    const QString libraryPath = parser.value(libraryOption);
    if (libraryPath.isEmpty())
        return fail(QStringLiteral("give the device maker's library: pece-bridge --library FILE"));
    // Only a plain file is opened: a pipe would hold the loader for ever, and a
    // bare name would send the loader searching its own folders for another library.
    const QFileInfo libraryFile(libraryPath);
    if (!libraryFile.isFile())
        return fail(QStringLiteral("%1: no such file, or not a plain file; give the library's file").arg(libraryPath));
    // Whatever the library prints goes to the error output: the standard output
    // carries only "ready", which whoever started the bridge waits for.
    const int told = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    QString error;
    std::unique_ptr<DeviceLibrary> library = DeviceLibrary::load(libraryFile.absoluteFilePath(), &error);
    if (!library)
        return fail(QStringLiteral("%1: %2").arg(libraryPath, error));

    ScratchFolder scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot make a private folder in %1 (%2); set TMPDIR to a folder you may write")
                        .arg(QDir::tempPath(), scratch.errorString()));

    BridgeServer server(*library, scratch, replyTimeoutMs, libraryPath);
    if (!server.listen(&error))
        return fail(error);
    endOnSignals(server);
    // Whoever started the bridge may connect from now on.
    const char ready[] = "ready\n";
    if (told < 0 || ::write(told, ready, sizeof ready - 1) != static_cast<ssize_t>(sizeof ready - 1))
        return fail(QStringLiteral("cannot say that it is ready on the standard output"));
    ::close(told);
    return QCoreApplication::exec();
}
