/*
 * Formats kVersion: with major 0, minor 21 and revision 3, a pre-release caption reads "MOKUREN
 * Ver 0.21 β3".
 */
#include "common/programversion.h"

QString versionNumberText() { return QStringLiteral("%1.%2").arg(kVersion.major).arg(kVersion.minor); }

QString captionText(bool preRelease)
{
    QString caption = QStringLiteral("%1 Ver %2").arg(kAppTitle, versionNumberText());
    if (preRelease)
        caption += QStringLiteral(" β%1").arg(kVersion.revision);
    return caption;
}
