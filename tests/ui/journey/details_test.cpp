/*
 * Drives the main window against an emulated device to test the details panel. Each test starts
 * the emulator with its BIOS version and sector count, writes image, text and info files into the
 * library, opens the window and selects an app by its key. It then reads the panel's rows, status
 * label, tooltip and buttons. Opened links and shown messages are read from the fixture's
 * recording `ui` object, and files sent are read back with `deviceNames`.
 */
#include "journeyfixture.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {

// A two-sector image: header and icon are 296 bytes.
constexpr qint64 kTwoSectorBody = 5000 - 296;

}  // namespace

// The info file fills every row except row 4. Its $n turns into a line break in the comment tab,
// and an empty check status means every check passed.
TEST_F(Journey, ClickShowsTheDetailsAndPassesTheChecks)
{
    // The device BIOS matches the BIOS=1.20 line, so the BIOS check passes.
    ASSERT_TRUE(emu.start({"--bios", "1.20"}));
    // The 4704-byte body plus the 296-byte header and icon makes 5000 bytes, which rounds up to
    // two 4096-byte sectors, shown as 8192 bytes.
    pex("game/GAME.PEX", "image title", kTwoSectorBody);
    text("game/readme.txt", "read me");
    text("game/GAME.MKI", QByteArray("[INSTALL]\r\nTITLE=Game\r\nVERSION=1.1\r\nBIOS=1.20\r\nMESSAGE=line1$nline2\r\n"
                                     "README=readme.txt\r\n[FILES]\r\nPEX=GAME.PEX\r\nN=1\r\n"
                                     "[CREATOR]\r\nNAME=me\r\nURL=http://example.com/\r\nEMAIL=me@example.com\r\n"));
    openWindow();
    click(at("game/GAME"));
    // Row 4 stays empty even though the info file names a readme.
    const QStringList expected{"Game", "1.1", "1.20", "8192bytes (2sectors)", "", "me", "http://example.com/",
                               "me@example.com"};
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(detail(row), expected[row]) << row;
    EXPECT_EQ(window->detailsPanel()->tabText()->toPlainText(), "line1\nline2");
    EXPECT_FALSE(window->detailsPanel()->sendButton()->icon().isNull());
    EXPECT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    EXPECT_EQ(window->detailsPanel()->checkStatus()->text(), "");
    EXPECT_TRUE(window->detailsPanel()->readmeButton()->isEnabled());
}

TEST_F(Journey, EachCheckInTurn)
{
    // A four-sector device running BIOS 1.18, so each failing app trips exactly one check.
    ASSERT_TRUE(emu.start({"--bios", "1.18", "--sectors", "4"}));
    pex("ok/ok.pex", "fits", kTwoSectorBody);
    // This file asks for BIOS 1.20 and names an image that was never written, so its size reads -1
    // while the BIOS reason is the one shown.
    text("bios/b.mki", "[INSTALL]\r\nBIOS=1.20\r\n[FILES]\r\nPEX=gone.pex\r\nN=1\r\n");
    text("bios2/b.mki", "[INSTALL]\r\nBIOS=1.18\r\n[FILES]\r\nPEX=b.pex\r\nN=1\r\n");
    pex("bios2/b.pex", "b");
    // With no N= line the info file is rejected, and its size reads 0.
    text("invalid/i.mki", "[FILES]\r\nPEX=i.pex\r\n");
    pex("invalid/i.pex", "i");
    // N=2 declares a second file, m.dat, that does not exist.
    text("missing/m.mki", "[FILES]\r\nPEX=m.pex\r\nN=2\r\n2=m.dat\r\n");
    pex("missing/m.pex", "m");
    // A body of 16384 bytes plus 296 needs five sectors, one more than the four the device has.
    // The tooltip gives that shortfall of 1 and the status text stays the general one.
    pex("big/big.pex", "big", 4 * 4096);
    openWindow();
    // The status bar shows each reason exactly; how much room is missing is in its tooltip.
    struct Case {
        const char* key;
        const char* sizeText;
        QString status;
        QString tip;
        bool enabled;
    } cases[] = {
        {"bios/gone", "-1bytes (0sectors)", QStringLiteral("！現在のP/ECEのBIOSには対応していません"), "", false},
        {"bios2/b", "4096bytes (1sectors)", "", "", true},
        {"invalid/i", "0bytes (0sectors)", QStringLiteral("！ファイルが不正です"), "", false},
        {"missing/m", "-1bytes (0sectors)", QStringLiteral("！一部のファイルが見つかりません"), "", false},
        {"big/big", "20480bytes (5sectors)", QStringLiteral("！空き容量が足りません"),
         QStringLiteral("空き容量が足りません（あと 1 セクタ）"), false},
        {"ok/ok", "8192bytes (2sectors)", "", "", true},
    };
    for (const Case& c : cases) {
        // The click goes through the application's own event handling, which is the path a user
        // click takes.
        mouseClickApp(at(c.key));
        EXPECT_EQ(detail(3), c.sizeText) << c.key;
        EXPECT_EQ(window->detailsPanel()->checkStatus()->text(), c.status) << c.key;
        EXPECT_EQ(window->detailsPanel()->checkStatus()->toolTip(), c.tip) << c.key;
        EXPECT_EQ(window->detailsPanel()->sendButton()->isEnabled(), c.enabled) << c.key;
    }
}

TEST_F(Journey, JustFitsAndOneSectorShort)
{
    // Three sectors in total; each filler below takes a whole sector even though it holds only 10
    // bytes.
    ASSERT_TRUE(emu.start({"--sectors", "3"}));
    pex("a/a.pex", "a", kTwoSectorBody);
    putRaw("filler.dat", QByteArray(10, 'f'));
    openWindow();  // two sectors free
    // The app needs two sectors and two are free, so it fits exactly with no tooltip.
    mouseClickApp(at("a/a"));
    EXPECT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    EXPECT_TRUE(window->detailsPanel()->checkStatus()->toolTip().isEmpty());
    putRaw("filler2.dat", QByteArray(10, 'f'));
    // The new filler only shows up after the device panel is refreshed; reselecting the app then
    // reruns the check with one sector free.
    QTest::mouseClick(window->devicePanel()->refreshButton(), Qt::LeftButton);  // one sector free
    mouseClickApp(at("a/a"));
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
    // The reason as it always read; how much more room the app needs, on hovering it.
    EXPECT_EQ(window->detailsPanel()->checkStatus()->text(), QStringLiteral("！空き容量が足りません"));
    EXPECT_EQ(window->detailsPanel()->checkStatus()->toolTip(), QStringLiteral("空き容量が足りません（あと 1 セクタ）"));
}

TEST_F(Journey, WithoutADeviceTheCheckSaysItIsNotConnected)
{
    // No emulator is started here, so the check reports that no device is connected.
    pex("a/a.pex", "a");
    openWindow();
    click(at("a/a"));
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
    EXPECT_EQ(window->detailsPanel()->checkStatus()->text(), QStringLiteral("！P/ECEが接続されていません"));
    // ←更新 looks again: once the device answers, the app fits.
    ASSERT_TRUE(emu.start());
    // Starting the emulator alone changes nothing; the refresh makes the panel see the device
    // before the app is checked again.
    window->devicePanel()->refresh();
    click(at("a/a"));
    EXPECT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
}

TEST_F(Journey, ImageAloneShowsTitleAndSizeOnly)
{
    // A 100-byte body plus the 296-byte header still fits in one 4096-byte sector.
    pex("solo/solo.pex", "solo", 100);
    openWindow();
    click(at("solo/solo"));
    EXPECT_EQ(detail(0), "solo");
    EXPECT_EQ(detail(3), "4096bytes (1sectors)");
    for (int row : {1, 2, 4, 5, 6, 7})
        EXPECT_EQ(detail(row), "") << row;
    EXPECT_FALSE(window->detailsPanel()->readmeButton()->isEnabled());
    // Rows 6 and 7 hold the URL and email; when empty, opening them must open nothing.
    window->detailsPanel()->openRow(6);
    window->detailsPanel()->openRow(7);
    EXPECT_TRUE(ui.opened.empty());
}

TEST_F(Journey, TabsShowCommentOrFileSet)
{
    pex("p/game.pex", "g");
    // The file set lists paths relative to the folder, with backslashes; tab 1 shows them as
    // absolute paths, one per line.
    text("p/game.pfs", "game.pex\r\ndata\\one.dat\r\n");
    text("i/app.mki", "[INSTALL]\r\nMESSAGE=hello\r\n[FILES]\r\nPEX=app.pex\r\nN=1\r\n");
    pex("i/app.pex", "a");
    openWindow();
    click(at("p/game"));
    window->detailsPanel()->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->detailsPanel()->tabText()->toPlainText(), at("p/game.pex") + "\n" + at("p/data/one.dat"));
    click(at("i/app"));
    // Selecting another app returns the tabs to the comment tab, 0.
    EXPECT_EQ(window->detailsPanel()->tabs()->currentIndex(), 0);
    window->detailsPanel()->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->detailsPanel()->tabText()->toPlainText(), at("i/app.pex"));
    window->detailsPanel()->tabs()->setCurrentIndex(0);
    EXPECT_EQ(window->detailsPanel()->tabText()->toPlainText(), "hello");
}

TEST_F(Journey, TabsWithNoAppSelected)
{
    openWindow();
    // With nothing selected, tab 1 clears the text box, while switching back to tab 0 leaves
    // whatever text is there untouched.
    window->detailsPanel()->tabText()->setPlainText("kept");
    window->detailsPanel()->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->detailsPanel()->tabText()->toPlainText(), "");
    window->detailsPanel()->tabText()->setPlainText("kept");
    window->detailsPanel()->tabs()->setCurrentIndex(0);
    EXPECT_EQ(window->detailsPanel()->tabText()->toPlainText(), "kept");
}

TEST_F(Journey, ReadmeOpensOnlyAnExistingDocument)
{
    text("r/readme.txt", "doc");
    // Only this readme opens. The executable script, the missing file and the path leading out of
    // its folder each open nothing, yet the button stays enabled for all four.
    text("r/r.mki", "[INSTALL]\r\nREADME=readme.txt\r\n[FILES]\r\nPEX=r.pex\r\n");
    pex("r/r.pex", "r");
    text("x/run.sh", "#!/bin/sh\n");
    QFile::setPermissions(at("x/run.sh"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    text("x/x.mki", "[INSTALL]\r\nREADME=run.sh\r\n[FILES]\r\nPEX=x.pex\r\n");
    pex("x/x.pex", "x");
    text("g/g.mki", "[INSTALL]\r\nREADME=gone.txt\r\n[FILES]\r\nPEX=g.pex\r\n");
    pex("g/g.pex", "g");
    // A document, but another app's: an info file opens nothing outside its own folder.
    text("o/o.mki", "[INSTALL]\r\nREADME=..\\r\\readme.txt\r\n[FILES]\r\nPEX=o.pex\r\n");
    pex("o/o.pex", "o");
    openWindow();
    for (const char* key : {"r/r", "x/x", "g/g", "o/o"}) {
        click(at(key));
        EXPECT_TRUE(window->detailsPanel()->readmeButton()->isEnabled()) << key;
        window->detailsPanel()->readmeButton()->click();
    }
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0], QUrl::fromLocalFile(at("r/readme.txt")));
    // The refused path is shown with forward slashes and its .. kept, followed by the refusal
    // message.
    EXPECT_EQ(ui.shownTexts().last(), at("o/../r/readme.txt") + QStringLiteral("\r\nはアプリのフォルダの外にあるため開きません"));
}

// A readme named the way the intake writes it (".\\readme.txt") is shown by
// its plain path when it cannot be opened: no "/./" in the box.
TEST_F(Journey, AReadmePathIsShownWithoutDotComponents)
{
    const struct {
        const char* folder;
        const char* readme;  // as the info file holds it
        const char* shown;   // below the library
    } cases[] = {
        {"back", ".\\gone.txt", "back/gone.txt"},
        {"slash", "./gone.txt", "slash/gone.txt"},
        {"inner", "doc/./gone.txt", "inner/doc/gone.txt"},
        {"twice", "././doc/.\\gone.txt", "twice/doc/gone.txt"},
    };
    for (const auto& c : cases) {
        // One app per case, its info file naming a readme that does not exist, so clicking shows
        // the not-found message with the cleaned path.
        text(QString(c.folder) + "/a.mki", QByteArray("[INSTALL]\r\nREADME=") + c.readme + "\r\n[FILES]\r\nPEX=a.pex\r\n");
        pex(QString(c.folder) + "/a.pex", c.folder);
    }
    openWindow();
    for (const auto& c : cases) {
        ui.shown.clear();
        click(at(QString(c.folder) + "/a"));
        QTest::mouseClick(window->detailsPanel()->readmeButton(), Qt::LeftButton);
        ASSERT_EQ(ui.shown.size(), 1u) << c.folder;
        // The shown path drops every "." component, whether the separators are forward or back
        // slashes.
        EXPECT_EQ(ui.shown[0].text, at(c.shown) + QStringLiteral("\r\nが見つかりません")) << c.folder;
        EXPECT_FALSE(ui.shown[0].text.contains(QStringLiteral("/./"))) << c.folder;
    }
}

TEST_F(Journey, AddressRowsOpenWebAndMailOnly)
{
    struct Case {
        const char* url;
        const char* mail;
        const char* openedUrl;   // empty: nothing opened
        const char* openedMail;
    } cases[] = {
        {"http://example.com/p", "a@example.com", "http://example.com/p", "mailto:a@example.com"},
        {"javascript:alert(1)", "", "", ""},
        {"/etc/passwd", "a@example.com?attach=/etc/passwd", "", "mailto:a@example.com%3Fattach=/etc/passwd"},
        {"mailto:x@example.com", "", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        QString dir = QString("c%1/").arg(n++);
        // An empty EMAIL value still writes the key, and it must open nothing.
        text(dir + "a.mki", QByteArray("[FILES]\r\nPEX=a.pex\r\n[CREATOR]\r\nURL=") + c.url + "\r\nEMAIL=" + c.mail + "\r\n");
        pex(dir + "a.pex", "a");
    }
    openWindow();
    n = 0;
    for (const Case& c : cases) {
        ui.opened.clear();
        click(at(QString("c%1/a").arg(n++)));
        window->detailsPanel()->openRow(6);
        window->detailsPanel()->openRow(7);
        QStringList opened;
        for (const QUrl& u : ui.opened)
            opened << u.toString(QUrl::FullyEncoded);
        QStringList expected;
        for (const char* e : {c.openedUrl, c.openedMail})
            if (*e)
                expected << e;
        EXPECT_EQ(opened, expected) << c.url << " / " << c.mail;
        for (const QUrl& u : ui.opened)
            EXPECT_FALSE(u.hasQuery());
    }
}

TEST_F(Journey, DetailsFollowTheSelectionHoweverItMoves)
{
    ASSERT_TRUE(emu.start({"--bios", "1.18"}));
    pex("a/a.pex", "fits");
    text("b/b.mki", "[INSTALL]\r\nTITLE=too new\r\nBIOS=1.20\r\n[FILES]\r\nPEX=b.pex\r\nN=1\r\n");
    pex("b/b.pex", "b");
    openWindow();
    window->show();
    ASSERT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
    click(at("a/a"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());

    // The keyboard moves the selection to the app whose BIOS is too new.
    window->appList()->setFocus();
    // Right moves to the next app in the list, which asks for BIOS 1.20 on a 1.18 device.
    QTest::keyClick(window->appList(), Qt::Key_Right);
    ASSERT_EQ(window->appList()->selectedKey(), at("b/b"));
    EXPECT_EQ(detail(0), "too new");
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
    EXPECT_EQ(window->detailsPanel()->checkStatus()->text(), QStringLiteral("！現在のP/ECEのBIOSには対応していません"));
    // Calling the send action directly must still recheck the app and refuse, leaving the device
    // empty.
    window->sendSelectedApp();  // as a stale enabled button would
    EXPECT_TRUE(deviceNames().isEmpty());

    // A selection made by the program shows its app too.
    window->appList()->selectApp(at("a/a"));
    EXPECT_EQ(detail(0), "fits");
    EXPECT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    window->detailsPanel()->sendButton()->click();
    EXPECT_EQ(deviceNames(), QStringList{"a.pex"});
}
