// The small rules the workflows share, each kept in one place.
#include "backup/backuprun.h"
#include "common/pubfnc.h"
#include "common/shelltarget.h"
#include "device/devicename.h"
#include "device/devicestate.h"

#include <gtest/gtest.h>

TEST(Rules, NumberedKeysAreWrittenAsNumbersAre)
{
    struct Case {
        const char* key;
        int number;
    } cases[] = {
        {"1", 1}, {"7", 7}, {"32767", 32767}, {"99999", 99999}, {"100000", 0},  // counts are 16-bit
        {"0", 0}, {"07", 0}, {"+7", 0}, {"7.0", 0}, {" 7", 0}, {"7a", 0}, {"", 0}, {"N", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberedKey(QString::fromLatin1(c.key)), c.number) << c.key;
}

TEST(Rules, DeviceNames)
{
    struct Case {
        QString name;
        DeviceNameProblem problem;
    } cases[] = {
        {"game.pex", DeviceNameProblem::None},
        {QStringLiteral("ゲーム.pex"), DeviceNameProblem::None},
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deviceNameProblem(c.name), c.problem) << c.name.toStdString();
        EXPECT_EQ(isPlainDeviceName(c.name), c.problem != DeviceNameProblem::NotPlain) << c.name.toStdString();
    }
    EXPECT_EQ(deviceNameFor("/home/u/Game.PEX"), "game.pex");
}

TEST(Rules, ListedFilesAreThoseBothCountedAndListed)
{
    DeviceListing listing;
    listing.files = {{"a", 1}, {"b", 2}, {"c", 3}};
    for (const auto& [count, listed] : {std::pair{3, 3}, {5, 3}, {2, 2}, {0, 0}}) {
        listing.fileCount = static_cast<qint16>(count);
        EXPECT_EQ(listing.listedCount(), listed) << count;
    }
}

TEST(Rules, RunOutcomesReadTheSameEverywhere)
{
    const auto result = [](RunOutcome outcome, int /*files that failed: the text names none here*/) {
        RunResult r;
        r.outcome = outcome;
        return r;
    };
    EXPECT_EQ(runOutcomeText(result(RunOutcome::Done, 0), true, "/f/"), QStringLiteral("バックアップが完了しました"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::Done, 0), false, "/f/"), QStringLiteral("リストアが完了しました"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::SomeFailed, 3), true, "/f/"), QStringLiteral("一部のファイルでエラーが発生しました"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::NoDevice, 0), false, "/f/"),
              QStringLiteral("P/ECEが接続されていない為、実行出来ませんでした"));
    EXPECT_EQ(runOutcomeText(result(RunOutcome::NothingToRestore, 0), false, "/f/"),
              QStringLiteral("保存先にリストアするファイルが無い為、P/ECE内のファイルは消去しませんでした\r\n/f/"));
}

TEST(Rules, ShellTargetsAreDecidedWithoutOpeningAnything)
{
    EXPECT_EQ(shellTarget("https://example.org/").refusal, ShellTarget::Refusal::None);
    EXPECT_EQ(shellTarget("javascript:alert(1)").refusal, ShellTarget::Refusal::NotAnAddress);
    EXPECT_EQ(shellTarget("/no/such/file.txt").refusal, ShellTarget::Refusal::Missing);
    EXPECT_EQ(mailAddressUrl("a@b.c?subject=x").path(), "a@b.c?subject=x");  // no fields from the address
    EXPECT_FALSE(webAddressUrl("mailto:a@b.c").isValid());
}
