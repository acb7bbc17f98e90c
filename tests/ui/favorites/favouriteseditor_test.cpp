#include "common/ini.h"
#include "favorites/favouritenames.h"
#include "ui/favorites/favouriteseditor.h"
#include "favorites/favouritesstore.h"
#include "ui/support/fakeui.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearIniCache();
        store.setNames({"Games", "Tools", "Music"});
        store.addApp("Games", "/a.pex");
        store.addApp("Games", "/b.pex");
        store.addApp("Tools", "/t.pex");
    }
    QStringList listed(const FavouritesEditor& editor) const
    {
        QStringList out;
        for (int i = 0; i < editor.nameList()->count(); ++i)
            out << editor.nameList()->item(i)->text();
        return out;
    }
    void select(FavouritesEditor& editor, int row)
    {
        editor.nameList()->setCurrentRow(row);
        editor.nameList()->itemClicked(editor.nameList()->item(row));
    }
    void type(FavouritesEditor& editor, const QString& text) { editor.nameEdit()->setText(text); }

    QTemporaryDir dir;
    FavouritesStore store{dirWithSeparator(dir) + "MOKUREN.INI"};
    FakeUi ui;
};

}  // namespace

TEST_F(Editor, OpensWithTheStoreNamesAndOnlyAddAndOkEnabled)
{
    FavouritesEditor editor(store);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("お気に入り編集"));
    EXPECT_EQ(listed(editor), (QStringList{"Games", "Tools", "Music"}));
    EXPECT_EQ(editor.upButton()->text(), QStringLiteral("△"));
    EXPECT_EQ(editor.downButton()->text(), QStringLiteral("▽"));
    EXPECT_EQ(editor.replaceButton()->text(), QStringLiteral("置換"));
    EXPECT_EQ(editor.addButton()->text(), QStringLiteral("追加"));
    EXPECT_EQ(editor.okButton()->text(), "OK");
    for (QPushButton* b : {editor.upButton(), editor.downButton(), editor.replaceButton()})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(editor.addButton()->isEnabled() && editor.okButton()->isEnabled());
    EXPECT_TRUE(editor.nameEdit()->text().isEmpty());
    EXPECT_FALSE(editor.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(editor.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(Editor, AClickEnablesTheMovesForGood)
{
    FavouritesEditor editor(store);
    select(editor, 1);
    EXPECT_EQ(editor.nameEdit()->text(), "Tools");
    EXPECT_TRUE(editor.upButton()->isEnabled() && editor.downButton()->isEnabled() && editor.replaceButton()->isEnabled());
    type(editor, "New");
    editor.addButton()->click();
    EXPECT_TRUE(editor.upButton()->isEnabled());
    EXPECT_TRUE(editor.nameEdit()->text().isEmpty());
}

TEST_F(Editor, NamesThatReadAsNumbersAreRefused)
{
    struct Case {
        QString name;
        bool number;
    } cases[] = {{"12", true},  {" -3.5 ", true},    {"1e5", true},  {"+7", true},
                 {QStringLiteral("１２"), true}, {"12a", false}, {".5", true}, {"1.2.3", false}, {"e5", false}};
    for (const Case& c : cases)
        EXPECT_EQ(readsAsNumber(c.name), c.number) << c.name.toStdString();
    FavouritesEditor editor(store);
    type(editor, " -3.5 ");
    editor.addButton()->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("お気に入り名は数値のみでの登録は出来ません"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(listed(editor).size(), 3);
}

TEST_F(Editor, NamesThatWouldHarmTheSettingsAreRefused)
{
    FavouritesEditor editor(store);
    for (const QString& bad : {QString("Tools"), QString("tools"), QString("main"), QString("WINDOW"), QString("Backup"),
                               QString("FAVORITE"), QString("[x]"), QString("a]b"), QString("tab\there"),
                               QString("line\nbreak"), QString(" lead"), QString("trail "), QStringLiteral("Zoë"),
                               QStringLiteral("🎮"), QString("1e3")}) {
        ui.shown.clear();
        type(editor, bad);
        editor.addButton()->click();
        ASSERT_EQ(ui.shown.size(), 1u) << bad.toStdString();
        EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical) << bad.toStdString();
    }
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("お気に入り名は数値のみでの登録は出来ません"));
    EXPECT_EQ(listed(editor), (QStringList{"Games", "Tools", "Music"}));
    type(editor, "Tools");
    editor.addButton()->click();
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("既にそのお気に入り名は登録されています"));
    // Empty text: nothing at all.
    ui.shown.clear();
    type(editor, "");
    editor.addButton()->click();
    EXPECT_TRUE(ui.shown.empty());
    // "Err", "default" and others are fine names.
    for (const char* good : {"Err", "default", "favourites", "ゲーム 2"}) {
        type(editor, good);
        editor.addButton()->click();
    }
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(listed(editor).size(), 7);
    EXPECT_EQ(store.names(), (QStringList{"Games", "Tools", "Music"}));  // nothing written before OK
}

TEST_F(Editor, MovesStopAtTheEnds)
{
    FavouritesEditor editor(store);
    select(editor, 0);
    editor.upButton()->click();
    EXPECT_EQ(listed(editor), (QStringList{"Games", "Tools", "Music"}));
    editor.downButton()->click();
    EXPECT_EQ(listed(editor), (QStringList{"Tools", "Games", "Music"}));
    EXPECT_EQ(editor.nameList()->currentRow(), 1);
    EXPECT_EQ(editor.nameEdit()->text(), "Games");
    editor.downButton()->click();
    editor.downButton()->click();  // already last
    EXPECT_EQ(listed(editor), (QStringList{"Tools", "Music", "Games"}));
    editor.okButton()->click();
    EXPECT_EQ(store.names(), (QStringList{"Tools", "Music", "Games"}));
    EXPECT_EQ(store.installFiles("Games"), (QStringList{"/a.pex", "/b.pex"}));
}

TEST_F(Editor, RenameMovesTheAppsAtOnceAndRemoveTakesTheSection)
{
    FavouritesEditor editor(store);
    select(editor, 0);
    type(editor, "Play");
    editor.replaceButton()->click();
    EXPECT_EQ(listed(editor), (QStringList{"Play", "Tools", "Music"}));
    EXPECT_EQ(store.installFiles("Play"), (QStringList{"/a.pex", "/b.pex"}));  // written at once
    EXPECT_TRUE(store.installFiles("Games").isEmpty());
    select(editor, 0);
    type(editor, "Fun");
    editor.replaceButton()->click();
    EXPECT_EQ(editor.renamed(), (QHash<QString, QString>{{"Games", "Fun"}}));

    // A favourite holding apps is removed only when the user says so, having
    // been told its name and how many apps it holds.
    select(editor, 1);
    type(editor, "");
    ui.answers.push_back(MsgAnswer::No);
    editor.replaceButton()->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("「Tools」には 1 個のアプリ")));
    EXPECT_EQ(ui.shown[0].defaultButton, 2);  // No
    EXPECT_EQ(listed(editor), (QStringList{"Fun", "Tools", "Music"}));
    EXPECT_EQ(readIni("Tools", "N", "none", store.iniPath()), "1");
    ui.answers.push_back(MsgAnswer::Yes);
    editor.replaceButton()->click();
    EXPECT_EQ(listed(editor), (QStringList{"Fun", "Music"}));
    EXPECT_EQ(readIni("Tools", "N", "none", store.iniPath()), "none");
    // An empty one goes without a question.
    ui.shown.clear();
    select(editor, 1);
    type(editor, "");
    editor.replaceButton()->click();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(listed(editor), QStringList{"Fun"});

    // The text left at the selected name: nothing is written.
    select(editor, 0);
    const QByteArray before = readBytes(store.iniPath());
    editor.replaceButton()->click();
    EXPECT_EQ(readBytes(store.iniPath()), before);
}

TEST_F(Editor, EmptyingTheListDisablesTheMoves)
{
    store.setNames({"Only"});
    FavouritesEditor editor(store);
    select(editor, 0);
    type(editor, "");
    editor.replaceButton()->click();
    EXPECT_EQ(editor.nameList()->count(), 0);
    for (QPushButton* b : {editor.upButton(), editor.downButton(), editor.replaceButton()})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(Editor, ClosingAfterARenameKeepsTheListInStep)
{
    {
        FavouritesEditor editor(store);
        select(editor, 1);
        type(editor, "Utilities");
        editor.replaceButton()->click();
        editor.reject();  // the close button
    }
    EXPECT_EQ(store.names(), (QStringList{"Games", "Utilities", "Music"}));
    EXPECT_EQ(store.installFiles("Utilities"), QStringList{"/t.pex"});
    // Without a rename or removal the close button writes nothing.
    const QByteArray before = readBytes(store.iniPath());
    {
        FavouritesEditor editor(store);
        type(editor, "Unsaved");
        editor.addButton()->click();
        editor.reject();
    }
    EXPECT_EQ(readBytes(store.iniPath()), before);
}

TEST_F(Editor, MissingNamesComeBackAsErr)
{
    writeBytes(store.iniPath(), "[Favorite]\r\nN=2\r\n1=A\r\n");
    clearIniCache();
    FavouritesEditor editor(store);
    EXPECT_EQ(listed(editor), (QStringList{"A", "Err"}));
    editor.okButton()->click();
    EXPECT_EQ(readIni("Favorite", "2", "", store.iniPath()), "Err");
}

// Focus coming to the list chooses no name: what 置換 and the moves act on is
// only ever a name the user chose. Enter in the name box adds or renames.
TEST_F(Editor, FocusChoosesNoNameAndEnterAddsOrRenames)
{
    FavouritesEditor editor(store);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.cancelButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // wraps round to the list
    ASSERT_EQ(QApplication::focusWidget(), editor.nameList());
    EXPECT_TRUE(editor.nameEdit()->text().isEmpty());
    for (QPushButton* b : {editor.upButton(), editor.downButton(), editor.replaceButton()})
        EXPECT_FALSE(b->isEnabled());

    // Typed with nothing chosen, Enter adds the name and the editor stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor.nameEdit());
    QTest::keyClicks(editor.nameEdit(), "New");
    QTest::keyClick(editor.nameEdit(), Qt::Key_Return);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(listed(editor), (QStringList{"Games", "Tools", "Music", "New"}));
    EXPECT_TRUE(editor.nameEdit()->text().isEmpty());

    // A name chosen with the keyboard, then Enter in the box renames it.
    editor.nameList()->setFocus();
    QTest::keyClick(editor.nameList(), Qt::Key_Space);
    ASSERT_EQ(editor.nameEdit()->text(), "Games");
    EXPECT_TRUE(editor.replaceButton()->isEnabled());
    editor.nameEdit()->setFocus();
    editor.nameEdit()->selectAll();
    QTest::keyClicks(editor.nameEdit(), "Play");
    QTest::keyClick(editor.nameEdit(), Qt::Key_Enter);
    EXPECT_EQ(listed(editor), (QStringList{"Play", "Tools", "Music", "New"}));
    EXPECT_EQ(store.installFiles("Play"), (QStringList{"/a.pex", "/b.pex"}));
    // Enter with the box emptied removes nothing.
    editor.nameEdit()->clear();
    QTest::keyClick(editor.nameEdit(), Qt::Key_Return);
    EXPECT_EQ(listed(editor).size(), 4);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(ui.shown.empty());
}

// Two editors on one file: each OK applies its own changes to the file as it
// is then, so neither loses the other's.
TEST_F(Editor, TwoEditorsOnOneFileLoseNothing)
{
    FavouritesStore other(store.iniPath());
    FavouritesEditor a(store);
    {
        FavouritesEditor b(other);
        b.nameEdit()->setFocus();
        QTest::keyClicks(b.nameEdit(), "BBB");
        QTest::keyClick(b.nameEdit(), Qt::Key_Return);
        b.okButton()->click();
    }
    a.nameEdit()->setFocus();
    QTest::keyClicks(a.nameEdit(), "AA");
    QTest::keyClick(a.nameEdit(), Qt::Key_Return);
    select(a, 3);  // added here, then renamed before OK: still an addition
    type(a, "AAA");
    a.replaceButton()->click();
    select(a, 0);
    a.downButton()->click();  // the order this editor chose holds for the names it knows
    a.okButton()->click();
    EXPECT_EQ(store.names(), (QStringList{"Tools", "Games", "Music", "AAA", "BBB"}));
    EXPECT_TRUE(ui.shown.empty());
}

// Where both changed the same favourite, the user is told and the file's
// word holds for the name; a renamed favourite's apps are never lost.
TEST_F(Editor, AFavouriteChangedOnBothSidesIsTold)
{
    FavouritesStore other(store.iniPath());
    FavouritesEditor a(store);
    // Elsewhere: Music is removed, Tools renamed.
    ASSERT_TRUE(other.remove("Music") && other.rename("Tools", "Apps"));
    ASSERT_TRUE(other.setNames({"Games", "Apps"}));
    // Here: Games renamed (untouched there), Music renamed (gone there), Tools kept.
    select(a, 0);
    type(a, "Play");
    a.replaceButton()->click();
    select(a, 2);
    type(a, "Songs");
    a.replaceButton()->click();
    a.okButton()->click();
    EXPECT_EQ(store.names(), (QStringList{"Play", "Songs", "Apps"}));
    EXPECT_EQ(store.installFiles("Play"), (QStringList{"/a.pex", "/b.pex"}));
    EXPECT_EQ(store.installFiles("Apps"), QStringList{"/t.pex"});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("Songs") && ui.shown[0].text.contains("Tools")) << ui.shown[0].text.toStdString();
}

// 削除 removes the chosen favourite, with the question when it holds apps.
TEST_F(Editor, TheRemoveButtonRemovesTheChosenFavourite)
{
    FavouritesEditor editor(store);
    EXPECT_FALSE(editor.removeButton()->isEnabled());  // nothing chosen yet
    select(editor, 0);  // Games: two apps
    ui.answers.push_back(MsgAnswer::No);
    QTest::mouseClick(editor.removeButton(), Qt::LeftButton);
    EXPECT_EQ(listed(editor), (QStringList{"Games", "Tools", "Music"}));
    EXPECT_TRUE(ui.shownTexts().value(0).startsWith(QStringLiteral("お気に入り「Games」には 2 個のアプリが登録されています")));
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::mouseClick(editor.removeButton(), Qt::LeftButton);
    EXPECT_EQ(listed(editor), (QStringList{"Tools", "Music"}));
    EXPECT_TRUE(store.installFiles("Games").isEmpty());
    select(editor, 1);  // Music: empty, no question
    QTest::mouseClick(editor.removeButton(), Qt::LeftButton);
    EXPECT_EQ(listed(editor), QStringList{"Tools"});
    EXPECT_EQ(ui.shown.size(), 2u);
    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    EXPECT_EQ(store.names(), QStringList{"Tools"});
}

// キャンセル, Esc or the close box with a new order or new names asks before
// dropping them; what went to the store at once (a rename) stays either way.
TEST_F(Editor, ClosingWithUnsavedChangesAsks)
{
    const QString question = QStringLiteral("並べ替えや追加したお気に入りは、まだ保存されていません\r\n保存せずに閉じますか？");
    struct Case {
        const char* how;
        std::function<void(FavouritesEditor&)> close;
    } cases[] = {
        {"キャンセル", [](FavouritesEditor& e) { QTest::mouseClick(e.cancelButton(), Qt::LeftButton); }},
        {"Esc", [](FavouritesEditor& e) { QTest::keyClick(e.nameList(), Qt::Key_Escape); }},
        {"close box", [](FavouritesEditor& e) { e.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        store.setNames({"Games", "Tools", "Music"});
        ui.shown.clear();
        FavouritesEditor editor(store);
        editor.show();
        select(editor, 1);
        type(editor, "Utilities");
        QTest::mouseClick(editor.replaceButton(), Qt::LeftButton);  // at once, in the store
        type(editor, "New");
        QTest::mouseClick(editor.addButton(), Qt::LeftButton);
        select(editor, 2);
        QTest::mouseClick(editor.upButton(), Qt::LeftButton);
        ASSERT_EQ(listed(editor), (QStringList{"Games", "Music", "Utilities", "New"}));

        ui.answers.push_back(MsgAnswer::No);
        c.close(editor);
        EXPECT_TRUE(editor.isVisible());  // kept open, nothing dropped
        EXPECT_EQ(ui.shownTexts(), QStringList{question});
        ui.answers.push_back(MsgAnswer::Yes);
        c.close(editor);
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(store.names(), (QStringList{"Games", "Utilities", "Music"}));
    }
    // Nothing unsaved: it closes without a word.
    ui.shown.clear();
    FavouritesEditor editor(store);
    editor.show();
    QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(ui.shown.empty());
}
