/*
 * Checks the details pane for one app: sizeText turns a byte count into text with its sector
 * count, describeApp fills one value per row from an install file and the file set on disk, and
 * detailsRows gives the captions and link kinds beside those values.
 */
#include "library/details.h"
#include "library/fileset.h"
#include "support/libraryfixture.h"

namespace {

using Details = LibraryFixture;

}  // namespace

TEST(DetailsChecks, SizeTextCountsSectors)
{
    // Sectors round up: 8192 is exactly 2 sectors of 4096, while 4095 still takes 1; 0 and the
    // unknown size -1 both give 0 sectors.
    EXPECT_EQ(sizeText(8192), "8192bytes (2sectors)");
    EXPECT_EQ(sizeText(4095), "4095bytes (1sectors)");
    EXPECT_EQ(sizeText(0), "0bytes (0sectors)");
    EXPECT_EQ(sizeText(-1), "-1bytes (0sectors)");
}

TEST_F(Details, DescribeAppFillsTheRows)
{
    pex("g/g.pex", "image", 3, 5000 - 296);  // two sectors
    text("g/g.mki", "[INSTALL]\r\nTITLE=Game\r\nVERSION=2\r\nBIOS=1.18\r\nMESSAGE=a$nb\r\nREADME=r.txt\r\n"
                    "[FILES]\r\nPEX=g.pex\r\nN=1\r\n[CREATOR]\r\nNAME=me\r\nURL=http://x/\r\nEMAIL=m@x\r\n");
    std::optional<AppRecord> app = reader().read(at("g/g.mki"));
    ASSERT_TRUE(app);
    const AppDetails details = describeApp(*app, readAppFileSet(*app, settings.baseDir));
    // Values follow detailsRows in order, so the fifth is empty like its caption.
    EXPECT_EQ(details.values, (QStringList{"Game", "2", "1.18", "8192bytes (2sectors)", "", "me", "http://x/", "m@x"}));
    EXPECT_EQ(details.values.size(), detailsRows().size());
    // MESSAGE's $n reads as a CRLF line break.
    EXPECT_EQ(details.comment, "a\r\nb");
    EXPECT_TRUE(details.hasReadme);
    // With the image gone the set's size becomes unknown, shown as -1 bytes.
    QFile::remove(at("g/g.pex"));
    EXPECT_EQ(describeApp(*app, readAppFileSet(*app, settings.baseDir)).values[3], "-1bytes (0sectors)");
}

TEST(DetailsRows, CaptionsAndLinks)
{
    QStringList captions;
    for (const DetailsRow& row : detailsRows())
        captions << row.caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("アプリケーション名"), QStringLiteral("バージョン番号"),
                                     QStringLiteral("対応BIOSバージョン"), QStringLiteral("全ファイルサイズ"), "",
                                     QStringLiteral("製作者"), "URL", QStringLiteral("メールアドレス")}));
    // Only the URL and mail rows are links; the maker row is plain.
    EXPECT_EQ(detailsRows()[6].link, DetailsLink::Web);
    EXPECT_EQ(detailsRows()[7].link, DetailsLink::Mail);
    EXPECT_EQ(detailsRows()[5].link, DetailsLink::None);
}
