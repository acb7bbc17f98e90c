#pragma once
// Runs one of our programs the way a terminal without a desktop would.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProcessOutcome {
    bool finished = false;  // false: did not start, crashed or timed out
    int exitCode = -1;
    QString out;
    QString err;
};

// What a run of the window program on the offscreen platform needs: these
// settings folders and a private runtime folder made under home ("run").
QProcessEnvironment offscreenSession(const QString& home, const QString& configHome);

// No DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM: a program that wants a
// display fails here. extra is added to (or overrides) the environment.
ProcessOutcome runWithoutDisplay(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& extra = {}, int timeoutMs = 20000);
