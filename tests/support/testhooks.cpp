/*
 * Guards that set a process-wide value in the constructor and put it back in the destructor: the
 * program folder, an environment variable, and the file-size limit. ProgramFolder restores an
 * empty path, not whatever was set before.
 */
#include "support/testhooks.h"

#include "common/paths.h"

#include <QDir>

#include <csignal>

#include <sys/resource.h>

ProgramFolder::ProgramFolder(const QTemporaryDir& folder)
{
    setExecutableDirForTesting(QDir::toNativeSeparators(folder.path()));
}

ProgramFolder::ProgramFolder(const QString& folder) { setExecutableDirForTesting(QDir::toNativeSeparators(folder)); }

ProgramFolder::~ProgramFolder() { setExecutableDirForTesting(QString()); }

EnvironmentValue::EnvironmentValue(const char* name, const QByteArray& value)
    : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
{
    qputenv(name, value);
}

EnvironmentValue::~EnvironmentValue()
{
    if (wasSet_)
        qputenv(name_, saved_);
    else
        qunsetenv(name_);
}

FileSizeLimit::FileSizeLimit(long long bytes)
{
    rlimit limit{};
    // Only the soft limit is changed, and the hard limit read here is passed back as it was.
    getrlimit(RLIMIT_FSIZE, &limit);
    savedSoft_ = static_cast<long long>(limit.rlim_cur);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(savedSoft_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedHandler_);
}
