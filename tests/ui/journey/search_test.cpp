// The search above the app list, as a user with a hostile hand types and
// pastes into it: hits say every place they are filed, the selection is only
// ever the user's own choice, places follow the favourites as they change,
// and whatever is pasted is cut short and drawn as text.
#include "journeyfixture.h"
#include "library/appsearch.h"
#include "ui/library/appfilter.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class Search : public Journey {
protected:
    void showWindow() { showActiveWindow(); }
    // Types into the search field what an input method commits; an empty text is Esc.
    void type(const QString& typed)
    {
        QLineEdit* field = window->searchField();
        field->setFocus();
        if (typed.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        field->selectAll();
        QInputMethodEvent committed;
        committed.setCommitString(typed);
        QApplication::sendEvent(field, &committed);
    }
    // Pastes with Ctrl+V, over what the field holds.
    void paste(const QString& text)
    {
        QLineEdit* field = window->searchField();
        field->setFocus();
        field->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    QModelIndex shown(const QString& key) const { return window->appList()->indexOfKey(key); }
    // The keys of the apps the list shows, in its order.
    QStringList shownKeys() const
    {
        QStringList keys;
        const QAbstractItemModel* view = window->appList()->model();
        for (int row = 0; row < view->rowCount(); ++row)
            keys << view->index(row, 0).data(AppListModel::KeyRole).toString();
        return keys;
    }
    // The keys the view draws as selected.
    QStringList drawnSelected() const
    {
        QStringList keys;
        for (const QModelIndex& index : window->appList()->selectionModel()->selectedIndexes())
            keys << index.data(AppListModel::KeyRole).toString();
        return keys;
    }
    // The menu as Shift+F10 opens it over the list, then closed.
    struct Offered {
        bool fileInto;
        bool remove;
        bool openFolder;
        bool operator==(const Offered&) const = default;
    };
    Offered offered()
    {
        QTest::keyClick(window->appList(), Qt::Key_F10, Qt::ShiftModifier);
        AppListMenu* menu = window->appListMenu();
        EXPECT_TRUE(menu->isVisible());
        const Offered now{menu->fileIntoFavouriteAction()->isEnabled(), menu->removeFromFavouriteAction()->isEnabled(),
                          menu->openFolderAction()->isEnabled()};
        menu->hide();
        return now;
    }
};

}  // namespace

// An app filed in several favourites is one hit naming them all, under it,
// in its tooltip and to a screen reader; お気に入りから削除 takes an app out
// of the favourite shown only, never out of one a hit is filed in elsewhere.
TEST_F(Search, AHitNamesEveryPlaceAndOnlyTheFavouriteShownLosesAnApp)
{
    pex("a/shoot.pex", QStringLiteral("シューティング"));
    pex("b/clock.pex", QStringLiteral("とけい"));
    pex("d/notes.pex", "Notes");
    FavouritesStore store = favourites();
    ASSERT_TRUE(store.setNames({QStringLiteral("ゲーム"), QStringLiteral("道具"), QStringLiteral("名作")}));
    ASSERT_TRUE(store.addApp(QStringLiteral("ゲーム"), at("a/shoot.pex")));
    ASSERT_TRUE(store.addApp(QStringLiteral("名作"), at("a/shoot.pex")));
    ASSERT_TRUE(store.addApp(QStringLiteral("道具"), at("b/clock.pex")));
    ASSERT_TRUE(store.addApp(QStringLiteral("名作"), at("b/clock.pex")));
    clearIniCache();
    showWindow();

    struct Case {
        TreeNode list;
        QString typed;
        QString key;
        QString place;
        Offered offered;
    } cases[] = {
        // Filed elsewhere, twice: nothing to take it out of here.
        {TreeNode::favouriteNamed(QStringLiteral("道具")), "shoot", at("a/shoot"), QStringLiteral("ゲーム、名作"),
         {false, false, true}},
        {TreeNode::uncategorised(), "shoot", at("a/shoot"), QStringLiteral("ゲーム、名作"), {false, false, true}},
        {TreeNode::uncategorised(), "clock", at("b/clock"), QStringLiteral("道具、名作"), {false, false, true}},
        // The list's own, filed elsewhere too: it leaves the favourite shown.
        {TreeNode::favouriteNamed(QStringLiteral("道具")), "clock", at("b/clock"), QStringLiteral("道具、名作"),
         {false, true, true}},
        {TreeNode::favouriteNamed(QStringLiteral("道具")), "notes", at("d/notes"), QStringLiteral("未分類"),
         {true, false, true}},
    };
    for (const Case& c : cases) {
        mouseClickNode(c.list);
        type(c.typed);
        const QModelIndex hit = shown(c.key);
        ASSERT_TRUE(hit.isValid()) << c.typed.toStdString();
        EXPECT_EQ(hit.data(AppListModel::PlaceRole).toString(), c.place) << c.typed.toStdString();
        EXPECT_EQ(hit.data(Qt::ToolTipRole).toString(), hit.data().toString() + QStringLiteral("\n場所: ") + c.place);
        EXPECT_TRUE(hit.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("、場所: ") + c.place));
        mouseClickApp(c.key);
        ASSERT_EQ(window->appList()->selectedKey(), c.key);
        EXPECT_EQ(offered(), c.offered) << c.typed.toStdString();
        // Even asked for when not offered, nothing leaves a favourite not shown.
        ui.answers.push_back(MsgAnswer::Yes);
        window->removeSelectedAppFromFavourite();
        EXPECT_EQ(ui.answers.empty(), c.offered.remove) << c.typed.toStdString();
        ui.answers.clear();
        type(QString());
    }
    clearIniCache();
    EXPECT_EQ(favourites().installFiles(QStringLiteral("ゲーム")), QStringList{at("a/shoot.pex")});
    EXPECT_EQ(favourites().installFiles(QStringLiteral("名作")), (QStringList{at("a/shoot.pex"), at("b/clock.pex")}));
    EXPECT_TRUE(favourites().installFiles(QStringLiteral("道具")).isEmpty());  // the one offered, and taken
}

// Typing never chooses an app: the one chosen stays while the search shows
// it; hidden, nothing is chosen and the details are empty, so 転送 and
// 削除 have no app to act on. Back, it is chosen again and shown.
TEST_F(Search, TheSelectionIsOnlyEverTheUsersChoice)
{
    ASSERT_TRUE(emu.start());
    pex("a/alpha.pex", "Alpha Game");
    pex("b/beta.pex", "Beta Game");
    pex("c/notes.pex", "Notes");
    pex("d/delta.pex", "Delta");
    ASSERT_TRUE(favourites().setNames({"Mine"}));
    ASSERT_TRUE(favourites().addApp("Mine", at("d/delta.pex")));
    clearIniCache();
    showWindow();
    ASSERT_EQ(listed().size(), 3);
    const QStringList onDevice = deviceNames();

    struct Case {
        QString clicked;   // the user's choice, with no search
        QString typed;     // then typed, while it is chosen
        QString chosen;    // the app chosen then, if any
        QString title;     // what the details show of it
    } cases[] = {
        {at("c/notes"), "game", QString(), QString()},  // hidden: the next app is not chosen in its place
        {at("a/alpha"), "game", at("a/alpha"), "Alpha Game"},
        {at("b/beta"), "zzz", QString(), QString()},
        {at("b/beta"), "delta", QString(), QString()},  // only a hit filed elsewhere shows
    };
    for (const Case& c : cases) {
        mouseClickApp(c.clicked);
        ASSERT_EQ(window->appList()->selectedKey(), c.clicked);
        type(c.typed);
        EXPECT_EQ(window->appList()->selectedKey(), c.chosen) << c.typed.toStdString();
        EXPECT_EQ(drawnSelected(), c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen});
        EXPECT_EQ(detail(0), c.title) << c.typed.toStdString();
        EXPECT_EQ(window->detailsPanel()->sendButton()->isEnabled(), !c.chosen.isEmpty());
        // Esc: the app chosen before is chosen, drawn and shown again.
        type(QString());
        EXPECT_EQ(window->appList()->selectedKey(), c.clicked);
        EXPECT_EQ(drawnSelected(), QStringList{c.clicked});
        EXPECT_EQ(detail(0), window->appList()->indexOfKey(c.clicked).data().toString());
    }

    // A hit from elsewhere, chosen, goes with Esc: nothing is left chosen, and nothing is sent.
    type("delta");
    mouseClickApp(at("d/delta"));
    ASSERT_EQ(detail(0), "Delta");
    type(QString());
    EXPECT_TRUE(window->appList()->selectedKey().isEmpty());
    EXPECT_TRUE(drawnSelected().isEmpty());
    EXPECT_EQ(detail(0), "");
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
    window->detailsPanel()->sendButton()->click();
    EXPECT_EQ(deviceNames(), onDevice);
}

// The places a search names follow the favourites as they are renamed in the
// editor or change in the settings file, whatever list is shown.
TEST_F(Search, PlacesFollowTheFavouritesAsTheyChange)
{
    pex("a/shoot.pex", QStringLiteral("シューティング"));
    pex("b/clock.pex", QStringLiteral("とけい"));
    ASSERT_TRUE(favourites().setNames({QStringLiteral("ゲーム"), QStringLiteral("道具"), QStringLiteral("名作")}));
    ASSERT_TRUE(favourites().addApp(QStringLiteral("ゲーム"), at("a/shoot.pex")));
    ASSERT_TRUE(favourites().addApp(QStringLiteral("道具"), at("b/clock.pex")));
    clearIniCache();
    showWindow();
    const auto placeOfShoot = [this] { return shown(at("a/shoot")).data(AppListModel::PlaceRole).toString(); };

    struct Case {
        TreeNode list;
        std::function<void()> change;
        QString place;
    } cases[] = {
        // Renamed in the editor.
        {TreeNode::uncategorised(),
         [this] {
             ui.dialogs.push_back([this](QDialog&) {
                 favourites().rename(QStringLiteral("ゲーム"), QStringLiteral("遊び"));
                 favourites().setNames({QStringLiteral("遊び"), QStringLiteral("道具"), QStringLiteral("名作")});
                 return 0;
             });
             window->menus().editFavourites->trigger();
         },
         QStringLiteral("遊び")},
        {TreeNode::favouriteNamed(QStringLiteral("道具")),
         [this] {
             ui.dialogs.push_back([this](QDialog&) {
                 favourites().rename(QStringLiteral("遊び"), QStringLiteral("ゲーム"));
                 favourites().setNames({QStringLiteral("ゲーム"), QStringLiteral("道具"), QStringLiteral("名作")});
                 return 0;
             });
             window->menus().editFavourites->trigger();
         },
         QStringLiteral("ゲーム")},
        // Filed once more, in the settings file, under names that stay: the watch on it sees.
        {TreeNode::favouriteNamed(QStringLiteral("道具")),
         [this] { favourites().addApp(QStringLiteral("名作"), at("a/shoot.pex")); },
         QStringLiteral("ゲーム、名作")},
    };
    for (const Case& c : cases) {
        mouseClickNode(c.list);
        type("shoot");
        ASSERT_TRUE(shown(at("a/shoot")).isValid());
        c.change();
        // The editor's change at once; the file's once the watch has seen it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return placeOfShoot() == c.place; }, 5000))
            << c.place.toStdString() << ": " << placeOfShoot().toStdString();
        type(QString());
    }
}

// A dash or wave after kana is the long vowel, a half-width title's marks
// and all, and ¥ is the backslash a title's byte shows.
TEST_F(Search, DashesWavesAndYenFindTheirTitles)
{
    pex("a/wave.pex", QStringLiteral("ゲ〜ム"));
    pex("b/half.pex", QStringLiteral("ｹﾞ―ﾑ"));
    pex("c/money.pex", QStringLiteral("C:\\DATA"));
    pex("d/plain.pex", QStringLiteral("Plain"));
    showWindow();
    struct Case {
        QString typed;
        QStringList shown;
    } cases[] = {
        {QStringLiteral("〜"), {at("a/wave"), at("b/half")}},
        {QStringLiteral("げーむ"), {at("a/wave"), at("b/half")}},
        {QStringLiteral("ゲ－ム"), {at("a/wave"), at("b/half")}},
        {QStringLiteral("¥DATA"), {at("c/money")}},
        {QStringLiteral("￥"), {at("c/money")}},
    };
    for (const Case& c : cases) {
        type(c.typed);
        EXPECT_EQ(shownKeys(), c.shown) << c.typed.toStdString();
        type(QString());
    }
}

// A paste of a hundred thousand combining marks is cut to what a search can
// ever find, and the list is searched for that at once.
TEST_F(Search, AHugePasteIsCut)
{
    pex("a/alpha.pex", "Alpha");
    showWindow();
    QString marks;
    for (int i = 0; i < 50'000; ++i)
        marks += QStringLiteral("\u0301\u0316");
    paste(marks);
    EXPECT_EQ(window->searchField()->text().size(), kLongestSearch);
    EXPECT_LE(window->appList()->filter().search().size(), kLongestSearch);
    EXPECT_TRUE(shownKeys().isEmpty());
    type(QString());
    EXPECT_EQ(shownKeys(), QStringList{at("a/alpha")});
}

// Control characters in a title or a favourite's name are written out in the
// list, the places and the tree; a pasted line end never joins two fields.
TEST_F(Search, ControlCharactersAreWrittenOutAndJoinNothing)
{
    pex("a/x.pex", QStringLiteral("X\x01Y"));
    pex("n/nl.pex", "Z");
    ASSERT_TRUE(favourites().setNames({QStringLiteral("Tab\there")}));
    ASSERT_TRUE(favourites().addApp(QStringLiteral("Tab\there"), at("a/x.pex")));
    clearIniCache();
    showWindow();
    QTreeWidgetItem* node = window->favouritesTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(0), QStringLiteral("Tab\\there"));

    struct Case {
        QString pasted;
        QStringList shown;
    } cases[] = {
        {"x", {at("a/x")}},
        {"z\nnl", {}},  // the title, then the file name
        {"nl", {at("n/nl")}},
    };
    for (const Case& c : cases) {
        paste(c.pasted);
        EXPECT_EQ(shownKeys(), c.shown) << c.pasted.toStdString();
    }
    paste("x");
    const QModelIndex hit = shown(at("a/x"));
    EXPECT_EQ(hit.data().toString(), QStringLiteral("X\\x01Y"));
    EXPECT_EQ(hit.data(AppListModel::PlaceRole).toString(), QStringLiteral("Tab\\there"));
    EXPECT_EQ(hit.data(Qt::ToolTipRole).toString(), QStringLiteral("X\\x01Y\n場所: Tab\\there"));
}
