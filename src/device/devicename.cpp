#include "device/devicename.h"

#include "common/cp932.h"
#include "common/paths.h"

QString deviceNameFor(const QString& pcPath) { return fileNameOf(pcPath).toLower(); }

bool isPlainDeviceName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

DeviceNameProblem deviceNameProblem(const QString& name)
{
    if (!isPlainDeviceName(name))
        return DeviceNameProblem::NotPlain;
    const QByteArray encoded = cp932::encode(name);
    if (cp932::decode(encoded) != name)
        return DeviceNameProblem::NotCp932;
    if (encoded.size() > kDeviceNameBytes)
        return DeviceNameProblem::TooLong;
    return DeviceNameProblem::None;
}

bool isRunnableName(const QString& name)
{
    return isPlainDeviceName(name) && name.endsWith(QLatin1String(".pex")) && name.size() > 4;
}
