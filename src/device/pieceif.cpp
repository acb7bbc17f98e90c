#include "device/pieceif.h"

#include "common/globals.h"
#include "common/paths.h"

QStringList PceErrMsg;

void pceInit()
{
    PieceIniPath = GetWinDir(QStringLiteral("WIN")) + kSep + QStringLiteral("PIECEKTZ.INI");
    PceErrMsg = {QString(),
                 QStringLiteral("タイムアウト"),
                 QStringLiteral("BIOSのバージョンが違う"),
                 QString(),
                 QString(),
                 QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"),
                 QStringLiteral("PFFS のディレクトリが一杯でファイルを書き込めない"),
                 QStringLiteral("PFFS のファイル名が不正")};
}
