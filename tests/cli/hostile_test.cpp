// pece against a device that says what no device says: each reply is the
// test's own, and nothing it says may be believed, shown raw or written.
#include "cli/pececommands.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"

#include <QDir>
#include <QThread>
#include <QTextStream>

namespace {

struct Said {
    int status = -1;
    QString out;
    QString err;
};

class Hostile : public DeviceFixture {
protected:
    Said pece(const QStringList& arguments)
    {
        Said o;
        QTextStream out(&o.out);
        QTextStream err(&o.err);
        o.status = runPece(arguments, out, err, false);
        out.flush();
        err.flush();
        return o;
    }
    QString folder(const QString& name) const { return dirWithSeparator(pc) + name; }
};

const QByteArray kSummary = "  100 sectors (409600 bytes free)\n";

// A device with three files whose listing is the test's text.
DeviceScript listingSays(const QByteArray& text)
{
    auto files = std::make_shared<scripted::Files>();
    files->files = {{"a.pex", "AAA"}, {"b.pex", "BBB"}, {"c.pex", "CCC"}};
    return [files, text](const ScriptedRequest& request) {
        if (request.op == devlink::Op::Dir)
            return ScriptedAnswer{scripted::listing(text)};
        return files->answer(request);
    };
}

}  // namespace

// A listing that does not read whole is refused: neither ls nor a backup
// takes it for a device with fewer files.
TEST_F(Hostile, AListingThatDoesNotReadWholeIsRefusedNotShortened)
{
    struct Case {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"a NUL inside a name", QByteArray("  0:       3 a.pex\n  1:       3 b\0x.pex\n  2:       3 c.pex\n", 59) + kSummary},
        {"no free-space line", "  0:       3 a.pex\n  1:       3 b.pex\n  2:       3 c.pex\n"},
        {"a line of neither form", "  0:       3 a.pex\nsurprise\n  2:       3 c.pex\n" + kSummary},
    };
    for (const Case& c : cases) {
        ScriptedDevice device(listingSays(c.text));
        ASSERT_TRUE(device.listening());
        const Said ls = pece({"ls", "-l"});
        EXPECT_EQ(ls.status, 1) << c.what;
        EXPECT_TRUE(ls.out.isEmpty()) << c.what << ": " << ls.out.toStdString();
        EXPECT_TRUE(ls.err.contains(QStringLiteral("P/ECEの一覧を読めませんでした"))) << c.what << ": " << ls.err.toStdString();
        const QString set = folder(QString::fromLatin1(c.what).replace(u' ', u'_'));
        const Said backup = pece({"backup", set});
        EXPECT_EQ(backup.status, 1) << c.what;
        EXPECT_TRUE(backup.err.contains(QStringLiteral("P/ECEの一覧を読めませんでした"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(set)) << c.what << ": nothing is written for a listing not read";
    }
}

// A good backup stays byte for byte as it was when the next listing names a
// file twice: nothing is read or written before the whole listing is believed.
TEST_F(Hostile, ANameListedTwiceLeavesAGoodBackupAsItWas)
{
    const QString set = folder("set");
    {
        scripted::Files good;
        good.files = {{"dup.pex", "old dup"}, {"keep.pex", "kept"}};
        ScriptedDevice device([&](const ScriptedRequest& r) { return good.answer(r); });
        ASSERT_EQ(pece({"backup", set}).status, 0);
    }
    const QMap<QString, QByteArray> before = folderContents(set);
    ASSERT_EQ(before.value("dup.pex"), "old dup");
    {
        auto files = std::make_shared<scripted::Files>();
        files->files = {{"x.pex", "new x"}, {"dup.pex", "new dup"}};
        ScriptedDevice device([files](const ScriptedRequest& r) {
            if (r.op == devlink::Op::Dir)
                return ScriptedAnswer{scripted::listing("  0:       5 x.pex\n  1:       7 dup.pex\n  2:       7 dup.pex\n" +
                                                        kSummary)};
            return files->answer(r);
        });
        const Said again = pece({"backup", set});
        EXPECT_EQ(again.status, 1);
        EXPECT_FALSE(device.requests().contains(devlink::Op::Read)) << "nothing is read before the listing is believed";
    }
    EXPECT_EQ(folderContents(set), before);
    EXPECT_EQ(pece({"verify", set}).status, 0);
}

// Values no device has make the reply unreadable, never a number shown.
TEST_F(Hostile, ValuesNoDeviceHasAreNotShown)
{
    struct Case {
        const char* what;
        QByteArray version;  // the version reply's frame
        QByteArray text;     // the listing
        QStringList command;
    } cases[] = {
        {"free sectors of 2^32", scripted::version(0x114), "  4294967296 sectors (17592186044416 bytes free)\n", {"ls", "-l"}},
        {"bytes that are not the sectors'", scripted::version(0x114), "  5 sectors (999999999 bytes free)\n", {"ls", "-l"}},
        {"version 255.255", scripted::version(0xFFFF, 65535), kSummary, {"version"}},
        {"65535 files at most", scripted::version(0x114, 65535), kSummary, {"ls", "-l"}},
    };
    for (const Case& c : cases) {
        ScriptedDevice device([&](const ScriptedRequest& r) {
            if (r.op == devlink::Op::GetVersion)
                return ScriptedAnswer{c.version};
            return ScriptedAnswer{scripted::listing(c.text)};
        });
        const Said said = pece(c.command);
        EXPECT_EQ(said.status, 1) << c.what;
        EXPECT_TRUE(said.out.isEmpty()) << c.what << ": " << said.out.toStdString();
        EXPECT_TRUE(said.err.contains(QStringLiteral("読めませんでした"))) << c.what << ": " << said.err.toStdString();
        for (const char* number : {"2147483647", "32767", "999999999", "255", "65535"})
            EXPECT_FALSE((said.out + said.err).contains(QLatin1String(number))) << c.what << ": " << number;
    }
}

// A name's control bytes reach no terminal: ls and a backup's warnings write them out.
TEST_F(Hostile, ControlBytesInNamesAreWrittenOut)
{
    scripted::Files files;
    files.files = {{"a\x1b[2Jb.pex", "x"}, {"bell\x07.dat", "y"}, {"back\x7f.dat", "z"}};
    ScriptedDevice device([&](const ScriptedRequest& r) { return files.answer(r); });
    const Said ls = pece({"ls", "-l"});
    EXPECT_EQ(ls.status, 0) << ls.err.toStdString();
    EXPECT_TRUE(ls.out.contains(QStringLiteral("a\\x1b[2Jb.pex\t1"))) << ls.out.toStdString();
    EXPECT_TRUE(ls.out.contains(QStringLiteral("bell\\x07.dat"))) << ls.out.toStdString();
    const Said backup = pece({"backup", folder("set")});
    for (const Said& said : {ls, backup}) {
        const QString all = said.out + said.err;
        for (const QChar c : all)
            EXPECT_FALSE(c.unicode() < 0x20 && c != u'\n' && c != u'\t') << "a raw control character: " << int(c.unicode());
        EXPECT_FALSE(all.contains(QChar(0x7f)));
    }
    EXPECT_TRUE(backup.err.contains(QStringLiteral("\\x1b"))) << "the backup names what a restore cannot send back: "
                                                              << backup.err.toStdString();
}

// "--" ends the options: a device file may be called -rf, and pece says how to reach it.
TEST_F(Hostile, DoubleDashEndsTheOptions)
{
    scripted::Files files;
    files.files = {{"-rf", "dash"}};
    ScriptedDevice device([&](const ScriptedRequest& r) { return files.answer(r); });
    const Said asOption = pece({"get", "-rf", "-o", pc.path()});
    EXPECT_EQ(asOption.status, kPeceUsage);
    EXPECT_TRUE(asOption.err.contains(QStringLiteral("pece get -- -rf"))) << asOption.err.toStdString();
    const Said asName = pece({"get", "-o", pc.path(), "--", "-rf"});
    EXPECT_EQ(asName.status, 0) << asName.err.toStdString();
    EXPECT_EQ(readBytes(folder("-rf")), "dash");
}

// A name the record cannot hold stops the backup before anything changes:
// a set whose record nobody can read would be no set, and would cost the
// sets before it their place.
TEST_F(Hostile, ANameWithAControlCharacterStopsTheBackupBeforeAnythingChanges)
{
    const QString set = folder("set");
    const QString dated = folder("dated");
    {
        scripted::Files good;
        good.files = {{"a.pex", "A"}, {"b.pex", "B"}};
        ScriptedDevice device([&](const ScriptedRequest& r) { return good.answer(r); });
        ASSERT_EQ(pece({"backup", set}).status, 0);
        ASSERT_EQ(pece({"backup", dated, "--dated", "--keep=1"}).status, 0);
    }
    const QMap<QString, QByteArray> before = folderContents(set);
    const QMap<QString, QByteArray> datedBefore = folderContents(dated);
    scripted::Files odd;
    odd.files = {{"a.pex", "A2"}, {"bel\x07", "x"}};
    ScriptedDevice device([&](const ScriptedRequest& r) { return odd.answer(r); });
    for (const QStringList& command : {QStringList{"backup", set}, QStringList{"backup", set, "--clear"},
                                       QStringList{"backup", dated, "--dated", "--keep=1"}}) {
        QThread::msleep(1100);  // a dated set a second later is a set of its own
        const Said said = pece(command);
        EXPECT_EQ(said.status, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(said.err.contains(QStringLiteral("「bel\\x07」"))) << said.err.toStdString();
    }
    EXPECT_EQ(folderContents(set), before);
    EXPECT_EQ(folderContents(dated), datedBefore);
    EXPECT_EQ(pece({"verify", set}).status, 0);
}

// Content of another size than the device listed is no copy of the file.
TEST_F(Hostile, ContentOfAnotherSizeThanListedIsNoCopy)
{
    const QString set = folder("set");
    {
        scripted::Files good;
        good.files = {{"a.pex", "AAA"}, {"b.pex", "BBB"}};
        ScriptedDevice device([&](const ScriptedRequest& r) { return good.answer(r); });
        ASSERT_EQ(pece({"backup", set}).status, 0);
    }
    const QMap<QString, QByteArray> before = folderContents(set);
    for (const QByteArray& content : {QByteArray("A"), QByteArray("AAAAAAAA")}) {
        scripted::Files files;
        files.files = {{"a.pex", "AAA"}, {"b.pex", "BBB"}};
        ScriptedDevice device([&](const ScriptedRequest& r) {
            if (r.op == devlink::Op::Read && scripted::requestName(r) == "a.pex")
                return ScriptedAnswer{scripted::content(content)};
            return files.answer(r);
        });
        const QString into = folder("into-" + QString::number(content.size()));
        QDir().mkpath(into);
        const Said get = pece({"get", "a.pex", "b.pex", "-o", into});
        EXPECT_EQ(get.status, 1) << content.toStdString();
        EXPECT_TRUE(get.err.contains(QStringLiteral("P/ECEの答えを読めませんでした"))) << get.err.toStdString();
        EXPECT_EQ(QDir(into).entryList(QDir::Files | QDir::Hidden), QStringList{"b.pex"});
        EXPECT_EQ(pece({"backup", set}).status, 1);
        EXPECT_EQ(folderContents(set), before);
    }
}

// A listing that still fills the largest buffer is cut: its free-space line
// is lost with it, and no free space is made up in its place.
TEST_F(Hostile, ACutListingShowsNoFreeSpaceItWasNotGiven)
{
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += QByteArray::number(i).rightJustified(5, ' ') + ":       0 " +
                ("file-" + QByteArray::number(i)).leftJustified(20, '-') + "\n";
    text += "  100 sectors (409600 bytes free)\n";
    ASSERT_GT(text.size(), 1 << 20);
    ScriptedDevice device([&](const ScriptedRequest& r) {
        if (r.op != devlink::Op::Dir)
            return ScriptedAnswer{scripted::version(0x114)};
        devlink::Reader in(r.body);
        in.u8();
        return ScriptedAnswer{scripted::listing(text.left(std::max(0, in.i32() - 1)))};
    });
    const Said ls = pece({"ls", "-l"});
    EXPECT_EQ(ls.status, 1);
    EXPECT_TRUE(ls.err.contains(QStringLiteral("途中で切れています"))) << ls.err.toStdString();
    EXPECT_FALSE(ls.out.contains(QStringLiteral("sectors"))) << ls.out.right(200).toStdString();
    EXPECT_TRUE(ls.out.startsWith(QStringLiteral("file-0---"))) << ls.out.left(100).toStdString();
}
