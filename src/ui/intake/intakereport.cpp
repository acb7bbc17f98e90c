#include "ui/intake/intakereport.h"

#include "common/cp932.h"
#include "ui/common/uiservices.h"

namespace {

QString unpackFailureText(const UnpackResult& result, const QString& archive)
{
    switch (result.error) {
    case UnpackError::None: return {};
    case UnpackError::NotAnArchive: return QStringLiteral("このファイルは書庫ではありません");
    case UnpackError::Damaged: return QStringLiteral("書庫が壊れているため展開できませんでした\r\n") + archive;
    case UnpackError::UnsupportedMethod:
        return QStringLiteral("この書庫は、このプログラムでは展開できない圧縮方式（%1）で作られています\r\n"
                              "-lh5- 以降の方式で作り直した書庫をお使い下さい\r\n")
                   .arg(result.detail) +
               archive;
    case UnpackError::UnsafeName:
        return QStringLiteral("展開先の外を指す名前があるため、この書庫は展開しません\r\n") + result.detail;
    case UnpackError::LinkOrSpecial:
        return QStringLiteral("リンクや特殊なファイルがあるため、この書庫は展開しません\r\n") + result.detail;
    case UnpackError::TooManyEntries:
    case UnpackError::TooLarge: return QStringLiteral("展開すると大きすぎるため、この書庫は展開しません\r\n") + archive;
    case UnpackError::WriteFailed: return QStringLiteral("展開したファイルを書き込めませんでした\r\n") + result.detail;
    case UnpackError::Stopped: return QStringLiteral("展開を中止しました。ライブラリは元のままです\r\n") + archive;
    }
    return {};
}

void critical(const QString& text, QWidget* owner) { showMessage(text, MsgIcon::Critical, MsgButtons::Ok, 1, owner); }

}  // namespace

void showIntakeOutcome(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile, QWidget* owner)
{
    using Status = IntakeOutcome::Status;
    switch (outcome.status) {
    case Status::Filed: return;
    case Status::NotAnApp: critical(QStringLiteral("P/ECEアプリ以外は登録出来ません"), owner); return;
    case Status::NoArchiveReader:
        critical(outcome.missingReader == ArchiveFormat::Zip
                     ? QStringLiteral("UNZIP32.DLLが見つからない為、書庫操作は出来ません")
                     : QStringLiteral("UNLHA32.DLLが見つからない為、書庫操作は出来ません"),
                 owner);
        return;
    case Status::NotAnArchive: critical(QStringLiteral("このファイルは書庫ではありません"), owner); return;
    case Status::NoAppInArchive: critical(QStringLiteral("この書庫にはP/ECEアプリは含まれていません"), owner); return;
    case Status::NoAppFolder:
        critical(QStringLiteral("書庫の名前からアプリのフォルダを作れないため、展開しません（名前を変えてから追加して下さい）\r\n") + path,
                 owner);
        return;
    case Status::UnpackFailed: critical(unpackFailureText(outcome.unpack, path), owner); return;
    case Status::InfoFileNotWritten: showWriteFailure(outcome.installFile, owner); return;
    case Status::NotStorable:
        checkStorable(cp932::holds(outcome.appFolder) ? outcome.installFile : outcome.appFolder, owner);
        return;
    case Status::AlreadyFiled:
        if (outcome.updated)
            showMessage(QStringLiteral("既に登録されているアプリを、書庫の内容で更新しました\r\n") + outcome.appFolder,
                        MsgIcon::Information, MsgButtons::Ok, 1, owner);
        else
            showMessage(QStringLiteral("既に登録されています"), MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
        return;
    case Status::UpdateDeclined: return;  // the user kept the folder as it was
    case Status::NotChosen:
        if (outcome.fromArchive)
            showMessage(QStringLiteral("お気に入りには登録されませんでした\r\nなおアプリは以下の場所に展開されました\r\n") +
                            outcome.appFolder,
                        MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
        return;
    case Status::FavouriteNotWritten: showWriteFailure(settingsFile, owner); return;
    case Status::FavouriteGone: showFavouriteGone(outcome.favourite, owner); return;
    }
}

bool confirmAppUpdate(const QString& appFolder, const QStringList& files, QWidget* owner)
{
    QString named = files.value(0);
    if (files.size() > 1)
        named += QStringLiteral(" ほか %1 件").arg(files.size() - 1);
    return showMessage(QStringLiteral("このアプリのフォルダは既にあります\r\n%1\r\n"
                                      "書庫の内容で更新すると、次のファイルが書き換えられます: %2\r\n"
                                      "更新しますか？（キャンセルするとフォルダはそのままです）")
                           .arg(appFolder, named),
                       MsgIcon::Question, MsgButtons::OkCancel, 2, owner) == MsgAnswer::Ok;
}

void showFavouriteGone(const QString& favourite, QWidget* owner)
{
    showMessage(QStringLiteral("お気に入り「%1」は他のウィンドウかプログラムで削除されたため、登録しませんでした\r\n"
                               "お気に入りの一覧を読み直しました")
                    .arg(favourite),
                MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
}
