#include "support/testhooks.h"

#include "common/paths.h"

#include <QDir>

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
