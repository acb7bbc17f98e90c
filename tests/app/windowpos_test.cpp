/*
 * Tests saving a window's placement into an INI section and restoring it. It covers which ten keys
 * are written and from what values, and that restoring moves the window frame while keeping the
 * unused values for the next save. It also covers missing and bad keys, minimised windows, far-off
 * positions and failed writes. The fixture gives each test a fixed 300 by 200 widget and points
 * IniPath at the test's own INI file.
 */
#include "app/windowpos.h"
#include "appfixture.h"

#include <QWidget>

namespace {

class Placement : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        IniPath = mokurenIni();
        window.setFixedSize(300, 200);
    }
    QWidget window;
};

// Returns the text before the "=" of each line that has one, in file order, so a test can see the
// order the writer used. Section lines have no "=" and are skipped.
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
    SaveWindowPos(&window, IniPath, "WINDOW");
    // The ten keys come out sorted alphabetically.
    EXPECT_EQ(keysInFileOrder(ReadBytes(IniPath)),
              (QList<QByteArray>{"FLAGS", "MAXPX", "MAXPY", "MINPX", "MINPY", "NPB", "NPL", "NPR", "NPT", "SHOWCMD"}));
    QRect frame = window.frameGeometry();
    EXPECT_EQ(GetIni("WINDOW", "NPL", "", IniPath), QString::number(frame.left()));
    EXPECT_EQ(GetIni("WINDOW", "NPT", "", IniPath), QString::number(frame.top()));
    // NPR and NPB are the right and bottom edges, taken as left plus width and top plus height of
    // the frame.
    EXPECT_EQ(GetIni("WINDOW", "NPR", "", IniPath), QString::number(frame.left() + frame.width()));
    EXPECT_EQ(GetIni("WINDOW", "NPB", "", IniPath), QString::number(frame.top() + frame.height()));
    // A window that was never shown or minimised saves SHOWCMD 1, MINPX -1 and FLAGS 0.
    EXPECT_EQ(GetIni("WINDOW", "SHOWCMD", "", IniPath), "1");
    EXPECT_EQ(GetIni("WINDOW", "MINPX", "", IniPath), "-1");
    EXPECT_EQ(GetIni("WINDOW", "FLAGS", "", IniPath), "0");
}

TEST_F(Placement, RoundTripRestoresPositionAndKeptValues)
{
    WriteBytes(IniPath, "[WINDOW]\r\nFLAGS=2\r\nMAXPX=-8\r\nMAXPY=-9\r\nMINPX=-32000\r\nMINPY=-32000\r\n"
                        "NPB=420\r\nNPL=200\r\nNPR=500\r\nNPT=220\r\nSHOWCMD=1\r\n");
    RestoreWindowPos(&window, IniPath, "WINDOW");
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(200, 220));
    QFile::remove(IniPath);
    // The cache is cleared along with the file, so the save writes a fresh file and GetIni reads
    // it rather than the values remembered from the restore.
    ClearIniCache();
    SaveWindowPos(&window, IniPath, "WINDOW");
    // FLAGS, MAXPX and MINPY have no effect on the window, yet the save writes them back as they
    // were read.
    EXPECT_EQ(GetIni("WINDOW", "FLAGS", "", IniPath), "2");
    EXPECT_EQ(GetIni("WINDOW", "MAXPX", "", IniPath), "-8");
    EXPECT_EQ(GetIni("WINDOW", "MINPY", "", IniPath), "-32000");
    EXPECT_EQ(GetIni("WINDOW", "NPL", "", IniPath), "200");
    EXPECT_EQ(GetIni("WINDOW", "NPT", "", IniPath), "220");
}

TEST_F(Placement, NoSectionLeavesTheWindowWhereItIs)
{
    window.move(11, 22);
    QRect before = window.frameGeometry();
    RestoreWindowPos(&window, IniPath, "WINDOW");
    EXPECT_EQ(window.frameGeometry(), before);
    // Restoring from a file that does not exist must neither move the window nor create the file.
    EXPECT_FALSE(QFile::exists(IniPath));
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
        {"[WINDOW]\r\nNPL=\r\nNPT=-5\r\n", {11, -5}},
    };
    for (const Case& c : cases) {
        window.move(11, 22);
        WriteBytes(IniPath, c.section);
        // The cache is cleared each round so that GetIni sees the section just written.
        ClearIniCache();
        RestoreWindowPos(&window, IniPath, "WINDOW");
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected) << c.section;
    }
}

TEST_F(Placement, MinimisedComesBackMinimisedAtItsNormalPlace)
{
    WriteBytes(IniPath, "[WINDOW]\r\nSHOWCMD=2\r\nNPL=150\r\nNPT=160\r\n");
    // SHOWCMD 2 makes the next show() minimised, while NPL and NPT still set the normal place that
    // showNormal returns to.
    RestoreWindowPos(&window, IniPath, "WINDOW");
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
    // A minimised window saves SHOWCMD 2, and its NPL is still the left edge of its frame.
    SaveWindowPos(&window, IniPath, "WINDOW");
    EXPECT_EQ(GetIni("WINDOW", "SHOWCMD", "", IniPath), "2");
    EXPECT_EQ(GetIni("WINDOW", "NPL", "", IniPath), QString::number(window.frameGeometry().left()));
}

TEST_F(Placement, FarAwayValuesAreAppliedUnchanged)
{
    WriteBytes(IniPath, "[WINDOW]\r\nNPL=5000\r\nNPT=3000\r\n");
    RestoreWindowPos(&window, IniPath, "WINDOW");
    // Coordinates far beyond the screen are applied exactly, with no clamping.
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(5000, 3000));
}

TEST_F(Placement, FailedSaveReportsEachKeyAndGoesOn)
{
    // The folders in the path do not exist, so each of the ten key writes fails.
    SaveWindowPos(&window, DirWithSep(programDir) + "no/such/MOKUREN.INI", "WINDOW");
    // Each failed key shows its own message, so the save carries on past the first failure.
    EXPECT_EQ(ui.shown.size(), 10u);
}
