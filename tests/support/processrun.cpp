/*
 * Launches programs with a controlled environment and collects how they ended. offscreenSession
 * builds a minimal environment from scratch, and runWithoutDisplay lays that over the caller's
 * environment after stripping every display variable.
 */
#include "support/processrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>

QProcessEnvironment offscreenSession(const QString& home, const QString& configHome)
{
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // Owner-only, as a runtime folder must be.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

ProcessOutcome runWithoutDisplay(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra,
                                 int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Applied after the removals, so extra may set QT_QPA_PLATFORM again, as offscreenSession
    // does.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProcessOutcome outcome;
    if (!process.waitForStarted(5000))
        return outcome;
    // A timeout kills and reaps the child and returns the default outcome: finished false,
    // exitCode -1, no output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    // A crash still records exitCode and output, but finished stays false.
    outcome.finished = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}
