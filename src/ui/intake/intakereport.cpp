/*
 * Turns what an intake attempt came to into the text, detail and icon of one message box, or into
 * an empty text when nothing needs saying. Unpack failures take their text from the unpack
 * result's error, and the user's advice becomes the box's detail. It also words the question asked
 * before an existing app folder is updated, and the notice for a favourite removed meanwhile;
 * intakeMessage reuses that same notice.
 */
#include "ui/intake/intakereport.h"

#include "common/cp932.h"
#include "ui/common/uiservices.h"

namespace {

// Most failures end with the archive's path. UnsafeName, LinkOrSpecial and WriteFailed end with
// result.detail instead, and None gives an empty text.
QString unpackFailureText(const UnpackResult& result, const QString& archive)
{
    switch (result.error) {
    case UnpackError::None: return {};
    case UnpackError::NotAnArchive: return QStringLiteral("このファイルは書庫ではありません");
    case UnpackError::Damaged: return QStringLiteral("書庫が壊れているため展開できませんでした\r\n") + archive;
    case UnpackError::UnsupportedMethod:
        // %1 takes result.detail, and the archive's path follows on its own line.
        return QStringLiteral("この書庫は、このプログラムでは展開できない圧縮方式（%1）で作られています\r\n"
                              "-lh5- 以降の方式で作り直した書庫をお使い下さい\r\n")
                   .arg(result.detail) +
               archive;
    case UnpackError::UnsafeName:
        return QStringLiteral("展開先の外を指す名前があるため、この書庫は展開しません\r\n") + result.detail;
    case UnpackError::LinkOrSpecial:
        return QStringLiteral("リンクや特殊なファイルがあるため、この書庫は展開しません\r\n") + result.detail;
    // TooManyEntries and TooLarge share one text.
    case UnpackError::TooManyEntries:
    case UnpackError::TooLarge: return QStringLiteral("展開すると大きすぎるため、この書庫は展開しません\r\n") + archive;
    case UnpackError::WriteFailed: return QStringLiteral("展開したファイルを書き込めませんでした\r\n") + result.detail;
    case UnpackError::Stopped: return QStringLiteral("展開を中止しました。ライブラリは元のままです\r\n") + archive;
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// What the user can do about an archive that was not unpacked.
QString unpackAdvice(const UnpackResult& result)
{
    // Only four errors get advice; every other one leaves the detail empty.
    switch (result.error) {
    case UnpackError::WriteFailed:
        // The reason line is added only when a reason was given, so an empty reason adds nothing.
        return (result.reason.isEmpty() ? QString() : QStringLiteral("理由: ") + result.reason + QStringLiteral("\r\n")) +
               QStringLiteral("ディスクの空きと、基準ディレクトリに書き込めるかを確かめて下さい。ライブラリは元のままです");
    case UnpackError::Damaged: return QStringLiteral("書庫を入手し直してから、もう一度追加して下さい");
    case UnpackError::TooManyEntries:
    case UnpackError::TooLarge:
        return QStringLiteral("P/ECEのアプリにしては大きすぎる書庫です。中身を確かめて下さい");
    default: return {};
    }
}

}  // namespace

// Three outcomes give an empty text: Filed, UpdateDeclined, and NotChosen for an app that did not
// come from an archive.
IntakeMessage intakeMessage(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile)
{
    using Status = IntakeOutcome::Status;
    // Critical boxes here carry no detail, except the unpack failure below, which sets its detail
    // afterwards.
    const auto critical = [](const QString& text) { return IntakeMessage{text, {}, MsgIcon::Critical}; };
    switch (outcome.status) {
    case Status::Filed: return {};
    case Status::NotAnApp: return critical(QStringLiteral("P/ECEアプリ以外は登録出来ません"));
    case Status::NoArchiveReader:
        // Any missing reader other than Zip gets the second text.
        return critical(outcome.missingReader == ArchiveFormat::Zip
                            ? QStringLiteral("UNZIP32.DLLが見つからない為、書庫操作は出来ません")
                            : QStringLiteral("UNLHA32.DLLが見つからない為、書庫操作は出来ません"));
    case Status::NotAnArchive: return critical(QStringLiteral("このファイルは書庫ではありません"));
    case Status::NoAppInArchive: return critical(QStringLiteral("この書庫にはP/ECEアプリは含まれていません"));
    case Status::NoAppFolder:
        return critical(
            QStringLiteral("書庫の名前からアプリのフォルダを作れないため、展開しません（名前を変えてから追加して下さい）\r\n") +
            path);
    case Status::UnpackFailed: {
        IntakeMessage message = critical(unpackFailureText(outcome.unpack, path));
        message.detail = unpackAdvice(outcome.unpack);
        return message;
    }
    case Status::InfoFileNotWritten:
        return {writeFailureText(outcome.installFile), writeFailureDetail(), MsgIcon::Exclamation};
    case Status::NotStorable:
        // When cp932::holds accepts the app folder, the install file is named; otherwise the
        // folder itself is named.
        return {notStorableText(cp932::holds(outcome.appFolder) ? outcome.installFile : outcome.appFolder), {},
                MsgIcon::Exclamation};
    case Status::AlreadyFiled:
        // An update that went through is reported as information; otherwise the app is reported as
        // already filed, with a warning.
        if (outcome.updated)
            return {QStringLiteral("既に登録されているアプリを、書庫の内容で更新しました\r\n") + outcome.appFolder, {},
                    MsgIcon::Information};
        return {QStringLiteral("既に登録されています"), {}, MsgIcon::Exclamation};
    case Status::UpdateDeclined: return {};  // the user kept the folder as it was
    case Status::NotChosen:
        // Only an app unpacked from an archive is worth a word here, since its folder stays on
        // disk.
        if (outcome.fromArchive)
            return {QStringLiteral("お気に入りには登録されませんでした\r\nなおアプリは以下の場所に展開されました\r\n") +
                        outcome.appFolder,
                    {}, MsgIcon::Exclamation};
        return {};
    case Status::FavouriteNotWritten: return {writeFailureText(settingsFile), writeFailureDetail(), MsgIcon::Exclamation};
    case Status::FavouriteGone: return {favouriteGoneText(outcome.favourite), {}, MsgIcon::Exclamation};
    }
    return {};
}

void showIntakeOutcome(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile, QWidget* owner)
{
    const IntakeMessage message = intakeMessage(outcome, path, settingsFile);
    // An empty text shows no box at all.
    if (!message.text.isEmpty())
        showDetailedMessage(message.text, message.detail, message.icon, MsgButtons::Ok, 1, owner);
}

bool confirmAppUpdate(const QString& appFolder, const QStringList& files, QWidget* owner)
{
    // An empty list gives an empty name. For ["a", "b", "c"], the text is "a ほか 2 件".
    QString named = files.value(0);
    if (files.size() > 1)
        named += QStringLiteral(" ほか %1 件").arg(files.size() - 1);
    // True only when the answer is Ok; any other way out keeps the folder.
    return showMessage(QStringLiteral("このアプリのフォルダは既にあります\r\n%1\r\n"
                                      "書庫の内容で更新すると、次のファイルが書き換えられます: %2\r\n"
                                      "更新しますか？（キャンセルするとフォルダはそのままです）")
                           .arg(appFolder, named),
                       MsgIcon::Question, MsgButtons::OkCancel, 2, owner) == MsgAnswer::Ok;
}

QString favouriteGoneText(const QString& favourite)
{
    return QStringLiteral("お気に入り「%1」は他のウィンドウかプログラムで削除されたため、登録しませんでした\r\n"
                          "お気に入りの一覧を読み直しました")
        .arg(favourite);
}

void showFavouriteGone(const QString& favourite, QWidget* owner)
{
    // The same text as intakeMessage gives for FavouriteGone, shown with a warning icon.
    showMessage(favouriteGoneText(favourite), MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
}
