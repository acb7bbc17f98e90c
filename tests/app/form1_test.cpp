/*
 * Tests the main window Form1 under AppFixture: where its controls sit, its captions, fonts and
 * starting states, its menus and its fixed size. It also checks what several menu actions do to
 * the shared globals and the INI file. Dialogs, shell opens and message boxes go through the
 * fixture's ui object. A test queues its answers there before acting and reads the recorded
 * requests afterwards. Each test builds a fresh Form1, and globals such as IniPath and BaseDir are
 * set before the form is built.
 */
#include "app/form1.h"
#include "app/form2.h"
#include "appfixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using MainWindow = AppFixture;

QStringList headers(QTreeWidget* list)
{
    // Collects the header caption of every column from left to right, so the whole header can be
    // compared as one list.
    QStringList out;
    for (int i = 0; i < list->columnCount(); ++i)
        out << list->headerItem()->text(i);
    return out;
}

QStringList captions(QMenu* menu)
{
    QStringList out;
    // A separator is written as "-", so the order of a menu, separators included, can be compared
    // as one list.
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace

TEST_F(MainWindow, ControlsSitWhereTheyBelong)
{
    Form1 form;
    struct Place {
        const char* name;
        QWidget* widget;
        QRect rect;
    } places[] = {
        {"TreeView1", form.TreeView1, {0, 0, 161, 161}},     {"ListView1", form.ListView1, {168, 0, 353, 177}},
        {"Label1", form.Label1, {0, 168, 97, 25}},           {"Label2", form.Label2, {96, 180, 57, 17}},
        {"ListView2", form.ListView2, {0, 192, 161, 193}},   {"Command1", form.Command1, {168, 184, 67, 59}},
        {"Command3", form.Command3, {168, 288, 65, 25}},     {"Command2", form.Command2, {168, 328, 65, 25}},
        {"Command4", form.Command4, {168, 360, 65, 25}},     {"ListView3", form.ListView3, {240, 184, 281, 121}},
        {"TabStrip1", form.TabStrip1, {240, 304, 281, 81}},  {"Text2", form.Text2, {248, 328, 265, 49}},
        {"StatusBar1", form.StatusBar1, {0, 387, 524, 17}},
    };
    // geometry() is relative to each widget's parent. The name in the message tells which control
    // is out of place.
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.name;
    // The status bar's top at 387 plus its height of 17 reaches exactly the 404 of the central
    // widget's height.
    EXPECT_EQ(form.centralWidget()->size(), QSize(524, 404));
}

TEST_F(MainWindow, CaptionsAndInitialStates)
{
    Form1 form;
    EXPECT_EQ(form.Label1->text(), "P/ECE");
    EXPECT_EQ(form.Label1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(form.Label1->font().pointSize(), 18);
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_TRUE(form.Label1->font().italic());
    EXPECT_TRUE(form.Label1->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(form.Label2->text(), "Ver0.00");
    EXPECT_TRUE(form.Label2->alignment() & Qt::AlignRight);
    EXPECT_EQ(headers(form.ListView2), (QStringList{QStringLiteral("ファイル名"), QStringLiteral("サイズ")}));
    EXPECT_EQ(form.ListView2->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(headers(form.ListView3), (QStringList{QStringLiteral("項目"), QStringLiteral("内容")}));
    EXPECT_EQ(form.ListView1->viewMode(), QListView::IconMode);
    EXPECT_EQ(form.Command1->text(), QStringLiteral("転送"));
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_EQ(form.Command3->text(), QStringLiteral("削除"));
    EXPECT_TRUE(form.Command3->isEnabled());
    EXPECT_EQ(form.Command2->text(), "readme");
    EXPECT_FALSE(form.Command2->isEnabled());
    EXPECT_EQ(form.Command4->text(), QStringLiteral("←更新"));
    EXPECT_TRUE(form.Text2->isReadOnly());
    EXPECT_EQ(form.Picture1->size(), QSize(32, 32));
    // Only the top-left pixel is sampled, as a sign that the 32 by 32 picture starts filled with
    // white.
    EXPECT_EQ(form.Picture1->pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(form.NowTree, "default");
}

TEST_F(MainWindow, MenusCarryTheirCaptions)
{
    Form1 form;
    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("ファイル"), QStringLiteral("ツール"), QStringLiteral("設定")}));
    EXPECT_EQ(captions(form.mnuFile), (QStringList{QStringLiteral("アプリの追加"), "-", QStringLiteral("終了")}));
    EXPECT_EQ(captions(form.mnuTool), (QStringList{QStringLiteral("全ファイル転送"), QStringLiteral("時刻設定"),
                                                    QStringLiteral("基準ディレクトリを開く")}));
    EXPECT_EQ(captions(form.mnuCust), (QStringList{QStringLiteral("お気に入りの編集"), QStringLiteral("環境設定")}));
    EXPECT_EQ(captions(form.mnuPOPUP_LV1), (QStringList{QStringLiteral("保存ディレクトリを開く"),
                                                         QStringLiteral("お気に入りへ"),
                                                         QStringLiteral("お気に入りから削除")}));
}

TEST_F(MainWindow, FixedSizeWithMinimiseButNoMaximise)
{
    Form1 form;
    // The form is shown first, so the size limits and window flags are checked on a real window;
    // equal minimum and maximum sizes mean it cannot be resized.
    form.show();
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindow, SetCaptionWritesTheVersion)
{
    Form1 form;
    SetCaption(&form, false);
    // The title holds the version number written out as 0.21.
    EXPECT_EQ(form.windowTitle(), "MOKUREN Ver 0.21");
}

TEST_F(MainWindow, ExitSavesThePlacementAndStopsTheClockWait)
{
    IniPath = mokurenIni();
    Form1 form;
    form.show();
    // TimeSetState is set to 1 before exit is triggered. Exit must hide the form, change the value
    // to 2, and write all ten placement keys into the WINDOW section.
    TimeSetState = 1;
    form.mnuExit->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(TimeSetState, 2);
    for (const char* key : {"FLAGS", "SHOWCMD", "MINPX", "MINPY", "MAXPX", "MAXPY", "NPL", "NPT", "NPR", "NPB"})
        EXPECT_NE(GetIni("WINDOW", key, "absent", IniPath), "absent") << key;
}

TEST_F(MainWindow, CloseWhileIdleLeavesTheClockIdle)
{
    IniPath = mokurenIni();
    Form1 form;
    form.show();
    form.close();
    // TimeSetState is not set here, and closing must leave it at 0, unlike exit, which changes 1
    // to 2.
    EXPECT_EQ(TimeSetState, 0);
}

TEST_F(MainWindow, OpenBaseDirectoryAsksTheShell)
{
    // DirWithSep adds the trailing separator. The recorded request must still name the same folder
    // in its absolute form, without that separator.
    BaseDir = DirWithSep(programDir);
    Form1 form;
    form.mnuOD->trigger();
    // The shell request is read from ui.opened, and exactly one must be made.
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].toLocalFile(), QDir(programDir.path()).absolutePath());
}

TEST_F(MainWindow, SettingsConfirmedClearTheDialogResult)
{
    IniPath = mokurenIni();
    PieceIniPath = piecektzIni();
    Form1 form;
    // The queued function runs in place of the dialog's event loop. It fills both fields, presses
    // OK and returns the result the dialog ends with.
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& settings = static_cast<Form2&>(dialog);
        settings.Text1->setText("/new/base");
        settings.Text2->setText("/new/piece/");
        settings.Command1->click();
        return dialog.result();
    });
    form.mnuCustK->trigger();
    // The window's settings action must clear the "chg" that the dialog's OK sets in DlgResult.
    // BaseDir keeps the separator that OK added.
    EXPECT_EQ(BaseDir, "/new/base/");
    EXPECT_EQ(DlgResult, "");
    EXPECT_EQ(ui.dialogTitles.size(), 1u);
}

TEST_F(MainWindow, SettingsCancelledChangeNothing)
{
    IniPath = mokurenIni();
    PieceIniPath = piecektzIni();
    BaseDir = "/old/";
    PieceDir = "/piece/";
    Form1 form;
    ui.dialogs.push_back([](QDialog& dialog) {
        static_cast<Form2&>(dialog).Command4->click();
        return dialog.result();
    });
    form.mnuCustK->trigger();
    EXPECT_EQ(BaseDir, "/old/");
    // A cancelled dialog must leave the old BaseDir and never create the INI file.
    EXPECT_FALSE(QFile::exists(mokurenIni()));
}

TEST_F(MainWindow, ReportListsFitTheirColumnsWithoutScrolling)
{
    Form1 form;
    form.show();
    for (QTreeWidget* list : {form.ListView2, form.ListView3}) {
        int total = 0;
        for (int c = 0; c < list->columnCount(); ++c)
            total += list->columnWidth(c);
        // The column widths together may exceed the viewport by at most one pixel, so no
        // horizontal scrolling is needed; the object name tells which list failed.
        EXPECT_LE(total, list->viewport()->width() + 1) << list->objectName().toStdString();
    }
}
