// pece: the device from the command line (see pece --help, pece(1)).
#include "cli/pececommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <csignal>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// What Ctrl+C stops: the run in hand, also in the middle of a request.
Progress run;

extern "C" void stopRun(int)
{
    run.requestStop();
    // A second Ctrl+C ends pece at once.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGINT, stopRun);
    QTextStream out(stdout);
    QTextStream err(stderr);
#ifndef _WIN32
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
#else
    const bool terminal = false;
#endif
    const int status = runPece(app.arguments().mid(1), out, err, terminal, run);
    out.flush();
    err.flush();
    return status;
}
