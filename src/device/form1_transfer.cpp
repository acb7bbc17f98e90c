// Sending the selected app's files to the device, and removing them again.
#include "app/form1.h"
#include "common/paths.h"
#include "common/uiservices.h"
#include "device/pieceif.h"
#include "library/fileset.h"

void Form1::Command1_Click()
{
    for (const QString& path : GetSendPaths(SelectedAppKey())) {
        int result = pceWrite(path);
        if (result > 1000)
            MsgBox(PceErrorText(result), MsgIcon::Critical);
    }
    GetPieceFiles();
}

void Form1::Command3_Click()
{
    if (MsgBoxTitled(QStringLiteral("選択したアプリに関するファイルをP/ECEから削除します\r\nよろしいですか？"),
                     QStringLiteral("簡易アンインストール"), MsgIcon::Question, MsgButtons::YesNo, 2,
                     this) != MsgAnswer::Yes)
        return;
    // No app selected: nothing to remove.
    for (const QString& path : GetSendPaths(SelectedAppKey())) {
        int result = pceDelete(SplitPath(path)[1].toLower());
        if (result > 1000)
            MsgBox(PceErrorText(result), MsgIcon::Critical);
    }
    GetPieceFiles();
}
