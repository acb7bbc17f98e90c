/*
 * Runs the bridge as a child process for tests, with its own runtime, device and temp folders, and
 * reads back what it printed and what the device side logged. The constructor points this
 * process's XDG_RUNTIME_DIR at a private folder; the destructor kills the child and restores the
 * old value. start hands the child the current value, so it must follow construction.
 * bracketProblem checks a call log for the pattern ismInit, one operation, ismExit, repeated.
 */
#include "support/bridgeprocess.h"

#include "device/linkprotocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>

BridgeProcess::BridgeProcess() : savedRuntime_(qgetenv("XDG_RUNTIME_DIR"))
{
    // The runtime folder is owner-only, as XDG runtime folders are expected to be.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

BridgeProcess::~BridgeProcess()
{
    // The child is stopped before the environment is restored.
    kill();
    qputenv("XDG_RUNTIME_DIR", savedRuntime_);
}

QString BridgeProcess::defaultLibrary() { return QStringLiteral(TESTPECE_LIBRARY); }

bool BridgeProcess::start(const QString& library, const QStringList& options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The runtime folder this process uses now: a test may have started another device there.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TESTPECE_DIR"), device_.path());
    env.insert(QStringLiteral("TMPDIR"), temp_.path());
    process_.setProcessEnvironment(env);
    process_.setProgram(QStringLiteral(PECE_BRIDGE_PATH));
    // The test's options come after the library and a reply timeout of 1500.
    process_.setArguments(QStringList{QStringLiteral("--library"), library, QStringLiteral("--reply-timeout"),
                                      QStringLiteral("1500")} +
                          options);
    // Buffers are cleared so output and errorOutput of this run start at its first byte.
    out_.clear();
    err_.clear();
    process_.start();
    if (!process_.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    // Polls every 50 ms for up to 10 s until stdout begins with "ready\n"; if the child exits
    // first, start fails at once.
    while (!deadline.hasExpired()) {
        if (output().startsWith(QStringLiteral("ready\n")))
            return true;
        if (process_.state() == QProcess::NotRunning)
            return false;
        process_.waitForReadyRead(50);
    }
    return false;
}

bool BridgeProcess::waitForExit(int ms)
{
    // A child already gone counts as exited without waiting.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
}

int BridgeProcess::exitStatus() const
{
    // -2 while running, -1 after a crash, otherwise the exit code.
    if (process_.state() != QProcess::NotRunning)
        return -2;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void BridgeProcess::terminate()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // On Unix this sends SIGTERM and waits up to 5 s; the destructor's kill ends whatever is left.
    process_.terminate();
    process_.waitForFinished(5000);
}

void BridgeProcess::kill()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString BridgeProcess::errorOutput()
{
    // Reading drains Qt's buffer, so bytes are kept in err_ and each call returns everything since
    // start.
    err_ += process_.readAllStandardError();
    return QString::fromLocal8Bit(err_);
}

QString BridgeProcess::output()
{
    out_ += process_.readAllStandardOutput();
    return QString::fromLocal8Bit(out_);
}

void BridgeProcess::setSwitches(const QStringList& lines) const
{
    QFile file(device_.path() + QStringLiteral("/switches"));
    // One line per entry, each newline-terminated, replacing any earlier contents.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((lines.join(u'\n') + u'\n').toUtf8());
}

QStringList BridgeProcess::calls() const
{
    QFile file(device_.path() + QStringLiteral("/calls.log"));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // Keeps each line from its third space-separated field on: "a b ismInit" becomes
        // "ismInit".
        lines << QString::fromLatin1(line).section(u' ', 2);
    }
    return lines;
}

QString BridgeProcess::scratchFolder() const
{
    // Exactly one match counts; none or several give an empty path.
    const QStringList made = QDir(temp_.path()).entryList({QStringLiteral("pece-bridge-*")}, QDir::Dirs | QDir::Hidden);
    return made.size() == 1 ? temp_.path() + u'/' + made.first() : QString();
}

QStringList BridgeProcess::leftInTemp() const
{
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // While running, only the child's scratch folder is checked; after exit, the whole temp
    // folder.
    if (process_.state() != QProcess::NotRunning) {
        const QString scratch = scratchFolder();
        return scratch.isEmpty() ? QStringList{QStringLiteral("(no private folder)")} : QDir(scratch).entryList(all);
    }
    return QDir(temp_.path()).entryList(all);
}

QString bracketProblem(const QStringList& calls)
{
    // Where the log stands in a bracket: 0 before ismInit, then each call's
    // start and end in turn.
    int step = 0;
    QString operation;
    // Example: "ismInit", "end ismInit", "read x", "end read", "ismExit", "end ismExit" walks
    // steps 0 to 5 and back to 0, giving an empty result.
    for (int i = 0; i < calls.size(); ++i) {
        const QStringList words = calls[i].split(u' ');
        const QString& first = words.value(0);
        // For "end X" the called name is the second word.
        const QString called = first == QLatin1String("end") ? words.value(1) : first;
        const bool isEnd = first == QLatin1String("end");
        const auto wrong = [&] { return QStringLiteral("line %1 \"%2\" out of turn").arg(i + 1).arg(calls[i]); };
        // A VIOLATION line fails at once, at any step.
        if (first == QLatin1String("VIOLATION"))
            return QStringLiteral("line %1: %2").arg(i + 1).arg(calls[i]);
        switch (step) {
        case 0:
            if (isEnd || called != QLatin1String("ismInit"))
                return wrong();
            break;
        case 1:
            if (!isEnd || called != QLatin1String("ismInit"))
                return wrong();
            break;
        case 2:
            // The middle call may be anything but ismInit or ismExit; its name is kept so step 3
            // can match its end.
            if (isEnd || called == QLatin1String("ismInit") || called == QLatin1String("ismExit"))
                return wrong();
            operation = called;
            break;
        case 3:
            if (!isEnd || called != operation)
                return wrong();
            break;
        case 4:
            if (isEnd || called != QLatin1String("ismExit"))
                return wrong();
            break;
        case 5:
            if (!isEnd || called != QLatin1String("ismExit"))
                return wrong();
            break;
        }
        step = (step + 1) % 6;
    }
    // A log stopped mid-bracket fails; an empty log passes.
    return step == 0 ? QString() : QStringLiteral("the log ends inside a bracket");
}
