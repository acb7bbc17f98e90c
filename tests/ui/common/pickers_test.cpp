/*
 * Checks the picker helpers against FakeUi, which hands back queued answers and records each
 * request; once its queue is empty a picker returns an empty string, as a cancel would.
 */
#include "ui/common/pickers.h"
#include "ui/support/fakeui.h"

#include <gtest/gtest.h>

namespace {

class Pickers : public ::testing::Test {
protected:
    FakeUi ui;
};

}  // namespace

// A common-dialog filter of name|pattern pairs becomes Qt's form: each name gets its patterns in
// parentheses, semicolons become spaces, and pairs are joined by ;;.
TEST(PickerFilter, CommonDialogFilterBecomesQtFilter)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"P/ECEインストール先(PIECE.INF)|piece.inf", "P/ECEインストール先(PIECE.INF) (piece.inf)"},
        {"Archives|*.lzh;*.zip;*.exe|All|*.*", "Archives (*.lzh *.zip *.exe);;All (*.*)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtFilterFrom(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(Pickers, PickFileOpenAndSaveAndCancel)
{
    ui.files.push_back("/x/a.lzh");
    EXPECT_EQ(pickFile("A|*.lzh", PickMode::Open, "", nullptr), "/x/a.lzh");
    EXPECT_FALSE(ui.fileRequests.back().save);
    // The only queued file went to the Open call, so Save returns empty; the trailing slash is
    // dropped from the initial name.
    EXPECT_EQ(pickFile("A|*.lzh", PickMode::Save, "/x/name/", nullptr), "");
    EXPECT_TRUE(ui.fileRequests.back().save);
    EXPECT_EQ(ui.fileRequests.back().initialName, "/x/name");
}

TEST_F(Pickers, BrowseForFolderPassesTitleAndStart)
{
    ui.folders.push_back("/chosen");
    EXPECT_EQ(browseForFolder(nullptr, "title", "/start"), "/chosen");
    EXPECT_EQ(browseForFolder(nullptr, "title", "/start"), "");
    ASSERT_EQ(ui.folderRequests.size(), 2u);
    EXPECT_EQ(ui.folderRequests[0].title, "title");
    EXPECT_EQ(ui.folderRequests[0].initialFolder, "/start");
}
