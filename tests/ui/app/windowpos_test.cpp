#include "ui/app/windowpos.h"
#include "appfixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

class Placement : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.iniPath = mokurenIni();
        window.setFixedSize(300, 200);
    }
    Settings settings;
    QWidget window;
};

QList<QByteArray> keysInFileOrder(const QByteArray& bytes)
{
    QList<QByteArray> keys;
    for (const QByteArray& line : bytes.split('\n'))
        if (line.contains('='))
            keys << line.left(line.indexOf('='));
    return keys;
}

}  // namespace

TEST_F(Placement, SaveWritesTheTenKeysInOrder)
{
    window.move(40, 50);
    saveWindowPlacement(&window, settings.iniPath, "WINDOW");
    EXPECT_EQ(keysInFileOrder(readBytes(settings.iniPath)),
              (QList<QByteArray>{"FLAGS", "MAXPX", "MAXPY", "MINPX", "MINPY", "NPB", "NPL", "NPR", "NPT", "SHOWCMD"}));
    QRect frame = window.frameGeometry();
    EXPECT_EQ(readIni("WINDOW", "NPL", "", settings.iniPath), QString::number(frame.left()));
    EXPECT_EQ(readIni("WINDOW", "NPT", "", settings.iniPath), QString::number(frame.top()));
    EXPECT_EQ(readIni("WINDOW", "NPR", "", settings.iniPath), QString::number(frame.left() + frame.width()));
    EXPECT_EQ(readIni("WINDOW", "NPB", "", settings.iniPath), QString::number(frame.top() + frame.height()));
    EXPECT_EQ(readIni("WINDOW", "SHOWCMD", "", settings.iniPath), "1");
    EXPECT_EQ(readIni("WINDOW", "MINPX", "", settings.iniPath), "-1");
    EXPECT_EQ(readIni("WINDOW", "FLAGS", "", settings.iniPath), "0");
}

TEST_F(Placement, RoundTripRestoresPositionAndKeptValues)
{
    writeBytes(settings.iniPath, "[WINDOW]\r\nFLAGS=2\r\nMAXPX=-8\r\nMAXPY=-9\r\nMINPX=-32000\r\nMINPY=-32000\r\n"
                        "NPB=420\r\nNPL=200\r\nNPR=500\r\nNPT=220\r\nSHOWCMD=1\r\n");
    restoreWindowPlacement(&window, settings.iniPath, "WINDOW");
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(200, 220));
    QFile::remove(settings.iniPath);
    clearIniCache();
    saveWindowPlacement(&window, settings.iniPath, "WINDOW");
    EXPECT_EQ(readIni("WINDOW", "FLAGS", "", settings.iniPath), "2");
    EXPECT_EQ(readIni("WINDOW", "MAXPX", "", settings.iniPath), "-8");
    EXPECT_EQ(readIni("WINDOW", "MINPY", "", settings.iniPath), "-32000");
    EXPECT_EQ(readIni("WINDOW", "NPL", "", settings.iniPath), "200");
    EXPECT_EQ(readIni("WINDOW", "NPT", "", settings.iniPath), "220");
}

TEST_F(Placement, NoSectionLeavesTheWindowWhereItIs)
{
    window.move(11, 22);
    QRect before = window.frameGeometry();
    restoreWindowPlacement(&window, settings.iniPath, "WINDOW");
    EXPECT_EQ(window.frameGeometry(), before);
    EXPECT_FALSE(QFile::exists(settings.iniPath));
}

TEST_F(Placement, MissingOrBadKeysKeepTheirFields)
{
    window.move(11, 22);
    struct Case {
        const char* section;
        QPoint expected;
    } cases[] = {
        {"[WINDOW]\r\nNPL=300\r\n", {300, 22}},
        {"[WINDOW]\r\nNPL=abc\r\nNPT=77\r\n", {11, 77}},
        {"[WINDOW]\r\nNPL=4294967296\r\nNPT=12x\r\n", {11, 22}},
        {"[WINDOW]\r\nNPL=\r\nNPT=+5\r\n", {11, 5}},
    };
    for (const Case& c : cases) {
        window.move(11, 22);
        writeBytes(settings.iniPath, c.section);
        clearIniCache();
        restoreWindowPlacement(&window, settings.iniPath, "WINDOW");
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected) << c.section;
    }
}

TEST_F(Placement, MinimisedComesBackMinimisedAtItsNormalPlace)
{
    writeBytes(settings.iniPath, "[WINDOW]\r\nSHOWCMD=2\r\nNPL=150\r\nNPT=160\r\n");
    restoreWindowPlacement(&window, settings.iniPath, "WINDOW");
    window.show();
    EXPECT_TRUE(window.isMinimized());
    window.showNormal();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(150, 160));
}

TEST_F(Placement, MinimisedWindowIsSavedAsMinimised)
{
    window.show();
    window.move(60, 70);
    window.showMinimized();
    saveWindowPlacement(&window, settings.iniPath, "WINDOW");
    EXPECT_EQ(readIni("WINDOW", "SHOWCMD", "", settings.iniPath), "2");
    EXPECT_EQ(readIni("WINDOW", "NPL", "", settings.iniPath), QString::number(window.frameGeometry().left()));
}

TEST_F(Placement, FirstStartLeavesThePlacingToTheWindowManager)
{
    QWidget fresh;
    restoreWindowPlacement(&fresh, settings.iniPath, "WINDOW");
    EXPECT_FALSE(fresh.testAttribute(Qt::WA_Moved));
    writeBytes(settings.iniPath, "[WINDOW]\r\nNPL=junk\r\n[OTHER]\r\nNPL=5\r\n");
    restoreWindowPlacement(&fresh, settings.iniPath, "WINDOW");
    EXPECT_FALSE(fresh.testAttribute(Qt::WA_Moved));
}

TEST_F(Placement, WindowsOffEveryScreenComeBackOntoThePrimaryOne)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint home = area.topLeft();
    struct Case {
        const char* section;
        QPoint expected;
    } cases[] = {
        {"[WINDOW]\r\nNPL=5000\r\nNPT=3000\r\n", home},
        {"[WINDOW]\r\nNPL=-2000\r\nNPT=-2000\r\n", home},
        {"[WINDOW]\r\nNPL=2147483647\r\nNPT=2147483647\r\nNPR=-2147483648\r\nNPB=-2147483648\r\n", home},
        {"[WINDOW]\r\nNPL=-2147483648\r\nNPT=0\r\nNPR=2147483647\r\nNPB=100\r\n", home},
        {"[WINDOW]\r\nNPL=40\r\nNPT=50\r\n", {40, 50}},  // on the screen: as saved
    };
    for (const Case& c : cases) {
        writeBytes(settings.iniPath, c.section);
        clearIniCache();
        restoreWindowPlacement(&window, settings.iniPath, "WINDOW");
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected) << c.section;
        EXPECT_EQ(window.size(), QSize(300, 200)) << c.section;
    }
}

// Kept partly off the screen there is now (saved on a larger one, or at its
// edge): the window comes wholly onto it, moved no further than it must, at
// its size; the file keeps what it held until the window is next saved.
TEST_F(Placement, AWindowPartlyOffTheScreenComesWhollyOntoIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = window.frameGeometry().size();
    const int inX = area.left() + 50, inY = area.top() + 40;
    const int overRight = area.left() + area.width() - size.width() / 2;
    const int overBottom = area.top() + area.height() - size.height() / 2;
    const int lastLeft = area.left() + area.width() - size.width(), lastTop = area.top() + area.height() - size.height();
    const struct {
        const char* what;
        QPoint kept;
        QPoint expected;
    } cases[] = {
        {"over the right edge", {overRight, inY}, {lastLeft, inY}},
        {"over the bottom edge", {inX, overBottom}, {inX, lastTop}},
        {"over the bottom right corner", {overRight, overBottom}, {lastLeft, lastTop}},
        {"over the left edge", {area.left() - size.width() / 2, inY}, {area.left(), inY}},
        {"over the top edge", {inX, area.top() - size.height() / 2}, {inX, area.top()}},
    };
    for (const auto& c : cases) {
        const QByteArray section =
            QStringLiteral("[WINDOW]\r\nNPL=%1\r\nNPT=%2\r\nNPR=%3\r\nNPB=%4\r\n")
                .arg(c.kept.x())
                .arg(c.kept.y())
                .arg(c.kept.x() + size.width())
                .arg(c.kept.y() + size.height())
                .toLatin1();
        writeBytes(settings.iniPath, section);
        clearIniCache();
        restoreWindowPlacement(&window, settings.iniPath, "WINDOW");
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.what;
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected) << c.what;
        EXPECT_EQ(window.frameGeometry().size(), size) << c.what;
        EXPECT_EQ(readBytes(settings.iniPath), section) << c.what;
    }
}

TEST_F(Placement, FailedSaveIsReturnedForTheCallerToTell)
{
    EXPECT_FALSE(saveWindowPlacement(&window, dirWithSeparator(programDir) + "no/such/MOKUREN.INI", "WINDOW"));
    EXPECT_TRUE(ui.shown.empty());
}

// A window manager's frame around the client area: what is saved is the frame,
// and the frame saved is the frame brought back, so the window stays put.
TEST(FrameArithmetic, TheFrameSavedIsTheFrameRestored)
{
    const struct {
        QMargins margins;
        QRect client;
    } cases[] = {
        {{1, 20, 1, 1}, {378, 198, 524, 422}},  // a title bar and thin borders
        {{0, 0, 0, 0}, {10, 10, 300, 200}},     // no frame at all
        {{4, 30, 4, 4}, {-600, 5, 800, 600}},   // on a screen left of the primary one
    };
    for (const auto& c : cases) {
        const QRect frame = frameRectAround(c.client, c.margins);
        EXPECT_EQ(frame.topLeft(), c.client.topLeft() - QPoint(c.margins.left(), c.margins.top()));
        WindowPlacement p;
        p.left = frame.left();
        p.top = frame.top();
        p.right = frame.left() + frame.width();  // exclusive, as the file keeps it
        p.bottom = frame.top() + frame.height();
        EXPECT_EQ(normalFrameRect(p), frame);
        EXPECT_EQ(clientRectWithin(normalFrameRect(p), c.margins), c.client);
    }
}

TEST_F(Placement, AWindowThatGrowsComesBackAtItsSizeNeverBelowItsLeast)
{
    QWidget grows;
    grows.setMinimumSize(200, 150);
    grows.resize(640, 480);
    grows.move(30, 40);
    ASSERT_TRUE(saveWindowPlacement(&grows, settings.iniPath, "WINDOW"));
    clearIniCache();
    QWidget again;
    again.setMinimumSize(200, 150);
    restoreWindowPlacement(&again, settings.iniPath, "WINDOW");
    EXPECT_EQ(again.size(), QSize(640, 480));
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(30, 40));

    writeBytes(settings.iniPath, "[WINDOW]\r\nNPL=10\r\nNPT=10\r\nNPR=60\r\nNPB=40\r\n");
    clearIniCache();
    restoreWindowPlacement(&again, settings.iniPath, "WINDOW");
    EXPECT_EQ(again.size(), QSize(200, 150));
}

// A kept frame on the screens there are now: off every one it comes to the
// primary; partly off them it moves wholly onto the screen that holds most of
// it; larger than that screen (another scale, a smaller monitor) it is made to
// fit as well; wholly on the screens it stays where it was kept.
TEST(FrameArithmetic, AKeptFrameIsFittedIntoTheScreensThereAreNow)
{
    const QRect primary(0, 0, 1280, 770), right(1280, 0, 1920, 1050);
    const struct {
        const char* what;
        QRect frame;
        QList<QRect> areas;
        QRect fitted;
    } cases[] = {
        {"on the screen", {100, 80, 526, 449}, {primary}, {100, 80, 526, 449}},
        {"a corner on the screen", {1220, 700, 526, 449}, {primary}, {754, 321, 526, 449}},
        {"kept at the right of a larger screen", {740, 300, 526, 449}, {{0, 0, 800, 570}}, {274, 121, 526, 449}},
        {"over the top left", {-100, -50, 526, 449}, {primary}, {0, 0, 526, 449}},
        {"across two screens", {1000, 100, 526, 449}, {primary, right}, {1000, 100, 526, 449}},
        {"across two, partly below the lower one", {1100, 600, 526, 449}, {primary, right}, {1280, 600, 526, 449}},
        {"larger than the screen", {200, 100, 2400, 1400}, {primary}, {0, 0, 1280, 770}},
        {"taller only", {300, 100, 600, 1000}, {primary}, {300, 0, 600, 770}},
        {"the right monitor gone", {1500, 100, 526, 449}, {primary}, {0, 0, 526, 449}},
        {"on the right monitor", {1500, 100, 526, 449}, {primary, right}, {1500, 100, 526, 449}},
        {"larger than the right monitor", {1400, 50, 2000, 1200}, {primary, right}, {1280, 0, 1920, 1050}},
        {"far away and large", {9000, 9000, 3000, 3000}, {primary, right}, {0, 0, 1280, 770}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitFrame(c.frame, c.areas), c.fitted) << c.what;
}

// Maximised or minimised, a window keeps the normal frame last seen (or as
// restored): the frame around it then is not the normal one, and a frame
// worked out from it would grow or shrink the window at each start.
TEST(FrameArithmetic, MaximisedTheNormalFrameIsTheOneLastSeen)
{
    const QMargins normal{1, 20, 1, 1}, maximised{0, 20, 0, 0};
    const QRect client(379, 214, 524, 426);
    const QRect seen = frameRectAround(client, normal);
    EXPECT_EQ(keptNormalFrame(true, client, normal, std::nullopt), seen);
    EXPECT_EQ(keptNormalFrame(true, client, normal, QRect(1, 2, 3, 4)), seen);  // normal: the live frame
    EXPECT_EQ(keptNormalFrame(false, client, maximised, seen), seen);
    // Many starts maximised: the normal frame kept does not move by a pixel.
    QRect kept = seen;
    for (int start = 0; start < 5; ++start) {
        // Restored before it is framed, the client fills the kept frame until the frame is known.
        const QRect restoredClient = clientRectWithin(kept, QMargins());
        kept = keptNormalFrame(false, restoredClient, maximised, kept);
    }
    EXPECT_EQ(kept, seen);
}

// A window brought back maximised and saved without ever being normal keeps
// the frame it was restored with, exactly.
TEST_F(Placement, AMaximisedWindowSavesTheNormalFrameItCameBackWith)
{
    writeBytes(settings.iniPath, "[WINDOW]\r\nNPL=40\r\nNPT=50\r\nNPR=560\r\nNPB=500\r\nSHOWCMD=3\r\n");
    clearIniCache();
    auto current = std::make_unique<QWidget>();
    restoreWindowPlacement(current.get(), settings.iniPath, "WINDOW");
    for (int start = 0; start < 3; ++start) {
        ASSERT_TRUE(saveWindowPlacement(current.get(), settings.iniPath, "WINDOW"));
        clearIniCache();
        auto next = std::make_unique<QWidget>();
        restoreWindowPlacement(next.get(), settings.iniPath, "WINDOW");
        const WindowPlacement p = windowPlacement(next.get());
        EXPECT_EQ(QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1)), QRect(40, 50, 520, 450)) << start;
        EXPECT_EQ(p.showCmd, 3);
        current = std::move(next);
    }
}
