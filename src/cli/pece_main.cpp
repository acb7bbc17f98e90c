// pece: the device from the command line (see pece --help, pece(1)).
#include "cli/pececommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
#ifndef _WIN32
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
#else
    const bool terminal = false;
#endif
    const int status = runPece(app.arguments().mid(1), out, err, terminal);
    out.flush();
    err.flush();
    return status;
}
