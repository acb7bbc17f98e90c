#include "app/form1.h"
#include "favorites/favstore.h"
#include "library/applistmodel.h"
#include "library/libraryscan.h"
#include "libraryfixture.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class Scan : public LibraryFixture {
protected:
    // Reset, favourites and walk, as the window does for the uncategorised list.
    QStringList scanTitles()
    {
        ResetAppLibrary(list);
        LoadFavSofts();
        GetSoftList(list, QString());
        QStringList titles;
        for (int i = 0; i < list.rowCount(); ++i)
            titles << list.titleAt(i);
        return titles;
    }
    AppListModel list;
};

}  // namespace

TEST_F(Scan, ThreeFilesOfOneAppGiveOneItemFromTheInfoFile)
{
    text("GAME/GAME.MKI", "[INSTALL]\r\nTITLE=info title\r\n[FILES]\r\nPEX=GAME.PEX\r\n");
    text("GAME/GAME.PFS", "GAME.PEX\r\n");
    pex("GAME/GAME.PEX", "image title");
    EXPECT_EQ(scanTitles(), QStringList{"info title"});
    EXPECT_EQ(list.keyAt(0), at("GAME/GAME"));
    EXPECT_FALSE(list.data(list.index(0), Qt::DecorationRole).value<QImage>().isNull());
}

TEST_F(Scan, DepthFirstInNameOrderDirectoryFilesFirst)
{
    pex("b/deep/z.pex", "b-deep");
    pex("b/y.pex", "b");
    pex("A/x.pex", "A");
    pex("top2.pex", "top2");
    pex("Top1.pex", "top1");
    pex("c/1.pex", "c");
    EXPECT_EQ(scanTitles(), (QStringList{"top1", "top2", "A", "b", "b-deep", "c"}));
}

TEST_F(Scan, InfoFilesThenListsThenImagesWithinADirectory)
{
    pex("a.pex", "image a");
    pex("b.pex", "image b");
    text("z.mki", "[INSTALL]\r\nTITLE=info z\r\n[FILES]\r\nPEX=z.pex\r\n");
    pex("z.pex", "image z");
    text("y.pfs", "b.pex\r\n");
    EXPECT_EQ(scanTitles(), (QStringList{"info z", "image b", "image a"}));
}

TEST_F(Scan, SystemFolderSkippedOnlyInThatCase)
{
    pex("SYSTEM/s1.pex", "skipped");
    pex("x/SYSTEM/s2.pex", "skipped too");
    pex("system/s3.pex", "lower");
    pex("x/System/s4.pex", "mixed");
    EXPECT_EQ(scanTitles(), (QStringList{"lower", "mixed"}));
}

TEST_F(Scan, HiddenEntriesAreSkipped)
{
    pex(".hidden/h.pex", "hidden dir");
    pex(".h.pex", "hidden file");
    pex("v.pex", "visible");
    EXPECT_EQ(scanTitles(), QStringList{"visible"});
}

TEST_F(Scan, FavouriteAppsAreLoadedButNotListed)
{
    pex("fav/f.pex", "favourite");
    text("deep/er/g.mki", "[INSTALL]\r\nTITLE=fav info\r\n[FILES]\r\nPEX=g.pex\r\n");
    pex("deep/er/g.pex", "g");
    pex("free.pex", "free");
    AddFavSoft(QStringLiteral("遊び"), at("fav/f.pex"));
    AddFavSoft(QStringLiteral("遊び"), at("deep/er/g.mki"));
    PutFavList({QStringLiteral("遊び")});
    EXPECT_EQ(scanTitles(), QStringList{"free"});
    EXPECT_EQ(SoftInfos.size(), 3);
    EXPECT_TRUE(HasKey(SoftInfos, at("deep/er/g")));
}

TEST_F(Scan, ResetLeavesThePlaceholderAndTheFavouritesIcons)
{
    pex("fav/f.pex", "favourite");
    pex("free.pex", "free");
    AddFavSoft("F", at("fav/f.pex"));
    AddFavSoft("F", "Err");
    PutFavList({"F", "Empty"});
    PutIni("F", "N", "5", IniPath);  // entries 3..5 read "Err"
    scanTitles();
    ResetAppLibrary(list);
    LoadFavSofts();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(ImageList1.size(), 2);
    EXPECT_TRUE(ImageList1.contains(kPlaceholderIconKey));
    EXPECT_TRUE(ImageList1.contains(at("fav/f")));
    EXPECT_EQ(SoftInfos.size(), 1);
}

TEST_F(Scan, EmptyBaseGivesAnEmptyList)
{
    EXPECT_TRUE(scanTitles().isEmpty());
    EXPECT_EQ(SoftInfos.size(), 0);
}

TEST_F(Scan, FavouriteListingOneAppTwiceDoesNotCrash)
{
    pex("f.pex", "twice");
    AddFavSoft("F", at("f.pex"));
    AddFavSoft("F", at("F.PEX"));
    PutFavList({"F"});
    EXPECT_TRUE(scanTitles().isEmpty());
    EXPECT_EQ(SoftInfos.size(), 1);
}

TEST_F(Scan, LinkBackUpTheTreeDoesNotLoop)
{
    pex("a/a.pex", "a");
    ASSERT_TRUE(QFile::link(base.path(), at("a/loop")));
    EXPECT_EQ(scanTitles(), QStringList{"a"});
}

TEST_F(Scan, WalkOfAGivenDirectoryListsOnlyItsTree)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    ResetAppLibrary(list);
    GetSoftList(list, at("b/"));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.titleAt(0), "b");
}

TEST_F(Scan, WindowShowsTreeAndUncategorisedApps)
{
    pex("fav/f.pex", "favourite");
    pex("free.pex", "free");
    AddFavSoft(QStringLiteral("お気に入り1"), at("fav/f.pex"));
    PutFavList({QStringLiteral("お気に入り1"), "Second"});
    Form1 form;
    form.TV1_Init();
    form.LV1_Init();
    form.GetSoftList(QString());
    ASSERT_EQ(form.TreeView1->topLevelItemCount(), 2);
    QTreeWidgetItem* root = form.TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("お気に入り"));
    EXPECT_EQ(root->data(0, Qt::UserRole).toString(), "favorite");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("お気に入り1"));
    EXPECT_EQ(root->child(1)->data(0, Qt::UserRole).toString(), "Second");
    EXPECT_EQ(form.TreeView1->topLevelItem(1)->text(0), QStringLiteral("未分類"));
    EXPECT_EQ(form.TreeView1->topLevelItem(1)->data(0, Qt::UserRole).toString(), "default");
    EXPECT_EQ(form.ListView1Items->keys(), QStringList{at("free")});
}

TEST_F(Scan, DetailsResetGivesEightRowsAndTheFirstTab)
{
    Form1 form;
    form.TabStrip1Tabs->setCurrentIndex(1);
    form.Text2->setPlainText("old");
    form.Command1->setEnabled(true);
    form.Command1->setIcon(QIcon(QPixmap(8, 8)));
    form.LV3_Init();
    ASSERT_EQ(form.ListView3->topLevelItemCount(), 8);
    const QStringList captions{QStringLiteral("アプリケーション名"), QStringLiteral("バージョン番号"),
                               QStringLiteral("対応BIOSバージョン"), QStringLiteral("全ファイルサイズ"), "",
                               QStringLiteral("製作者"), "URL", QStringLiteral("メールアドレス")};
    for (int i = 0; i < 8; ++i) {
        QTreeWidgetItem* row = form.ListView3->topLevelItem(i);
        EXPECT_EQ(row->text(0), captions[i]) << i;
        EXPECT_EQ(row->text(1), "") << i;
        QString key = row->data(0, Qt::UserRole).toString();
        EXPECT_EQ(key, i == 6 ? "URL" : i == 7 ? "MAIL" : "") << i;
    }
    EXPECT_EQ(form.TabStrip1Tabs->count(), 2);
    EXPECT_EQ(form.TabStrip1Tabs->tabText(0), QStringLiteral("コメント"));
    EXPECT_EQ(form.TabStrip1Tabs->tabText(1), QStringLiteral("転送ファイル"));
    EXPECT_EQ(form.TabStrip1Tabs->currentIndex(), 0);
    EXPECT_TRUE(form.Text2->toPlainText().isEmpty());
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_TRUE(form.Command1->icon().isNull());
}
