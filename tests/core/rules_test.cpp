// The small rules the workflows share, each kept in one place.
#include "backup/backuprun.h"
#include "common/cp932.h"
#include "common/numbers.h"
#include "common/shelltarget.h"
#include "device/devicename.h"
#include "device/devicestate.h"
#include "device/linkprotocol.h"
#include "flashimage.h"

#include <gtest/gtest.h>

// Each row pairs a key with the number expected back, 0 meaning refused: only plain decimal digits
// with no leading zero, sign, point, blank or trailing text count. Note that "0" also gives 0, so
// a key of zero reads the same as a refusal.
TEST(Rules, NumberedKeysAreWrittenAsNumbersAre)
{
    struct Case {
        const char* key;
        int number;
    } cases[] = {
        {"1", 1}, {"7", 7}, {"32767", 32767}, {"99999", 99999}, {"100000", 0},  // counts are 16-bit
        {"0", 0}, {"07", 0}, {"+7", 0}, {"7.0", 0}, {" 7", 0}, {"7a", 0}, {"", 0}, {"N", 0},
    };
    // The key is streamed after the check so that a failure names its row.
    for (const Case& c : cases)
        EXPECT_EQ(numberedKey(QString::fromLatin1(c.key)), c.number) << c.key;
}

// The program's check and the virtual device give every name the same verdict.
TEST(Rules, DeviceNamesAreOneRuleForTheCheckAndTheDevice)
{
    struct Case {
        QString name;
        DeviceNameProblem problem;
    } cases[] = {
        {"game.pex", DeviceNameProblem::None},
        {QStringLiteral("ゲーム.pex"), DeviceNameProblem::None},
        {QStringLiteral("ソ表.dat"), DeviceNameProblem::None},  // second bytes 0x5C, as a backslash is
        {QStringLiteral("ｱｲｳ.pex"), DeviceNameProblem::None},
        {"...", DeviceNameProblem::None},
        {"a?b#c.pex", DeviceNameProblem::None},
        {"123456789012345678901234", DeviceNameProblem::None},  // 24 bytes
        {"1234567890123456789012345", DeviceNameProblem::TooLong},
        {QStringLiteral("ゲームゲームゲームゲーム.pex"), DeviceNameProblem::TooLong},  // 28 bytes in CP932
        {QStringLiteral("Zoë.pex"), DeviceNameProblem::NotCp932},
        {"", DeviceNameProblem::NotPlain},
        {".", DeviceNameProblem::NotPlain},
        {"..", DeviceNameProblem::NotPlain},
        {"a/b", DeviceNameProblem::NotPlain},
        {"a\\b", DeviceNameProblem::NotPlain},
        {QString("a") + QChar(u'\0'), DeviceNameProblem::NotPlain},
        {" a.pex", DeviceNameProblem::Space},
        {"a.pex ", DeviceNameProblem::Space},
        {"a b.pex", DeviceNameProblem::Space},
        {"a:b.pex", DeviceNameProblem::Colon},
        {"a\tb.pex", DeviceNameProblem::ControlCharacter},
        {"a\nb.pex", DeviceNameProblem::ControlCharacter},
        {"a\x7f.pex", DeviceNameProblem::ControlCharacter},
    };
    // Each name is judged four ways: its problem, the plainness test, the device's own write, and
    // the refusal text.
    for (const Case& c : cases) {
        const std::string shown = c.name.toStdString();
        EXPECT_EQ(deviceNameProblem(c.name), c.problem) << shown;
        // Only NotPlain makes a name not plain: names with blanks or colons, or ones too long,
        // still count as plain.
        EXPECT_EQ(isPlainDeviceName(c.name), c.problem != DeviceNameProblem::NotPlain) << shown;
        // The device itself: it stores the name or refuses it, as the check said.
        FlashImage device;
        const qint32 stored = device.write(cp932::encode(c.name), "x");
        // (A character without a CP932 form never reaches it: the bytes test below.)
        if (c.problem != DeviceNameProblem::NotCp932) {
            // Every problem other than None comes back from the device as the one code kBadName,
            // so the device does not tell the kinds apart.
            EXPECT_EQ(stored, c.problem == DeviceNameProblem::None ? 0 : devlink::kBadName) << shown;
        }
        // The refusal text is empty exactly when the name has no problem.
        EXPECT_EQ(deviceNameRefusalText(c.name).isEmpty(), c.problem == DeviceNameProblem::None) << shown;
    }
    // Only the last part of the path is kept, lowercased: "/home/u/Game.PEX" gives "game.pex".
    EXPECT_EQ(deviceNameFor("/home/u/Game.PEX"), "game.pex");
}

// Bytes that are not whole CP932 characters are refused by both.
TEST(Rules, DeviceNameBytesMustBeWholeCharacters)
{
    // The literal is split so that the "b" is not read as part of the hex escape before it; the
    // explicit length keeps every byte.
    for (const QByteArray& bytes : {QByteArray("a\x81"), QByteArray("\x81\x20" "b", 3), QByteArray("\xa0" "x", 2),
                                    QByteArray("\xff"), QByteArray("\x85\x40")}) {
        // Here deviceNameProblem takes raw bytes. Only "not None" is asserted, not which problem.
        EXPECT_NE(deviceNameProblem(bytes), DeviceNameProblem::None) << bytes.toHex().constData();
        EXPECT_EQ(FlashImage().write(bytes, "x"), devlink::kBadName) << bytes.toHex().constData();
    }
}

// A name shown in a message shows its blanks and control characters.
TEST(Rules, RefusedNamesAreShownVisibly)
{
    // visibleName wraps the name in corner brackets and leaves a plain space as it is, but writes
    // tab, newline and other control bytes as escapes.
    EXPECT_EQ(visibleName(" a.pex"), QStringLiteral("「 a.pex」"));
    EXPECT_EQ(visibleName("a\tb\n\x01"), QStringLiteral("「a\\tb\\n\\x01」"));
    // The refusal text is the visible name, then ": ", then the message for its problem.
    EXPECT_EQ(deviceNameRefusalText("a.pex "), QStringLiteral("「a.pex 」: ファイル名に空白が含まれています"));
}

// listedCount is the smaller of fileCount and the entries actually in files: with 3 entries, a
// count of 5 gives 3, 2 gives 2 and 0 gives 0.
TEST(Rules, ListedFilesAreThoseBothCountedAndListed)
{
    DeviceListing listing;
    listing.files = {{"a", 1}, {"b", 2}, {"c", 3}};
    for (const auto& [count, listed] : {std::pair{3, 3}, {5, 3}, {2, 2}, {0, 0}}) {
        // fileCount is a qint16, hence the cast.
        listing.fileCount = static_cast<qint16>(count);
        EXPECT_EQ(listing.listedCount(), listed) << count;
    }
}

TEST(Rules, RunOutcomesReadTheSameEverywhere)
{
    // The helper ignores its second argument; each RunResult it builds carries only the outcome.
    const auto result = [](RunOutcome outcome, int /*files that failed: the text names none here*/) {
        RunResult r;
        r.outcome = outcome;
        return r;
    };
    // The bool picks backup wording (true) or restore wording (false).
    EXPECT_EQ(runOutcomeText(result(RunOutcome::Done, 0), true, "/f/"), QStringLiteral("バックアップが完了しました"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::Done, 0), false, "/f/"), QStringLiteral("リストアが完了しました"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::SomeFailed, 3), true, "/f/"), QStringLiteral("一部のファイルでエラーが発生しました"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::NoDevice, 0), false, "/f/"),
              QStringLiteral("P/ECEが接続されていない為、実行出来ませんでした"));
    // Only this outcome uses the folder argument, appending it after a CRLF.
    EXPECT_EQ(runOutcomeText(result(RunOutcome::NothingToRestore, 0), false, "/f/"),
              QStringLiteral("保存先にリストアするファイルが無い為、P/ECE内のファイルは消去しませんでした\r\n/f/"));
}

TEST(Rules, ShellTargetsAreDecidedWithoutOpeningAnything)
{
    // A web address passes, a javascript: scheme is NotAnAddress, and a path to a file that does
    // not exist is Missing.
    EXPECT_EQ(shellTarget("https://example.org/").refusal, ShellTarget::Refusal::None);
    EXPECT_EQ(shellTarget("javascript:alert(1)").refusal, ShellTarget::Refusal::NotAnAddress);
    EXPECT_EQ(shellTarget("/no/such/file.txt").refusal, ShellTarget::Refusal::Missing);
    // The whole text becomes the path, so "?subject=" is never parsed as a query.
    EXPECT_EQ(mailAddressUrl("a@b.c?subject=x").path(), "a@b.c?subject=x");  // no fields from the address
    // A mailto: scheme gives no valid web address.
    EXPECT_FALSE(webAddressUrl("mailto:a@b.c").isValid());
}
