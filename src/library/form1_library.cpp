// The app list and the details panel of the main window.
#include "app/form1.h"
#include "common/shellopen.h"
#include "device/pieceif.h"
#include "library/applistmodel.h"
#include "library/details.h"
#include "library/fileset.h"
#include "library/libraryscan.h"
#include "library/softinfo.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Positions of the details rows, in the order LV3_Init creates them.
enum DetailsRow { RowTitle, RowVersion, RowBios, RowSize, RowBlank, RowName, RowUrl, RowMail };

}  // namespace

void Form1::LV1_Init()
{
    // The library is reset before favourites are loaded; the details panel is cleared last.
    ResetAppLibrary(*ListView1Items);
    LoadFavSofts();
    ListView1->viewport()->update();
    LV3_Init();
}

void Form1::LV3_Init()
{
    // Only the URL and mail rows carry a key in Qt::UserRole; ListView3_DblClick reads that key to
    // choose how to open the value.
    static const struct {
        const char* caption;
        const char* key;
    } rows[] = {{"アプリケーション名", nullptr}, {"バージョン番号", nullptr}, {"対応BIOSバージョン", nullptr},
                {"全ファイルサイズ", nullptr},   {"", nullptr},                 {"製作者", nullptr},
                {"URL", "URL"},                  {"メールアドレス", "MAIL"}};
    ListView3->clear();
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(ListView3);
        item->setText(0, QString::fromUtf8(row.caption));
        if (row.key)
            item->setData(0, Qt::UserRole, QString::fromLatin1(row.key));
    }
    // Besides rebuilding the rows, this resets the tab to the first one, clears the text, and
    // disables the send button and removes its icon.
    TabStrip1Tabs->setCurrentIndex(0);
    Text2->clear();
    Command1->setEnabled(false);
    Command1->setIcon(QIcon());
}

void Form1::GetSoftList(const QString& DM) { ::GetSoftList(*ListView1Items, DM); }

void Form1::GetFSI(const QString& Key) { ::GetFSI(*ListView1Items, Key); }

QString Form1::SelectedAppKey() const
{
    QModelIndex current = ListView1->currentIndex();
    // A current row that is not also selected gives an empty key.
    if (!current.isValid() || !ListView1->selectionModel()->isSelected(current))
        return {};
    return ListView1Items->keyAt(current.row());
}

bool Form1::SelectApp(const QString& key)
{
    int row = ListView1Items->rowOfKey(key);
    // A key not in the list returns false and leaves the current row as it was.
    if (row < 0)
        return false;
    ListView1->setCurrentIndex(ListView1Items->index(row));
    return true;
}

void Form1::ListView1_ItemClick(const QString& key)
{
    // The panel is cleared first, so a key without a record leaves it blank.
    LV3_Init();
    const softInfoCls* rec = SoftInfos.find(key);
    if (!rec)
        return;
    // The one measured size feeds both the size text and the send check.
    const qint64 measured = GetFilesSize(key);
    const QString values[] = {rec->Title, rec->Version, rec->Bios, SizeText(measured), QString(),
                              rec->Name,  rec->Url,     rec->Email};
    // Each row takes the value at its own position, so values must keep the order of LV3_Init's
    // rows.
    for (int row = 0; row < ListView3->topLevelItemCount(); ++row)
        ListView3->topLevelItem(row)->setText(1, values[row]);
    Text2->setPlainText(rec->Message);
    Command1->setIcon(QIcon(QPixmap::fromImage(ImageList1.image(key))));
    SendCheck check = CheckSend(measured, BiosTooNew(rec->Bios, PceVer.BiosNo), DirInfo.FreeBytes);
    // The send button's state and the status text both come from the same check of size, BIOS
    // version and free space.
    Command1->setEnabled(check.canSend);
    StatusPanel2->setText(check.text);
    Command2->setEnabled(!rec->Readme.isEmpty());
}

void Form1::TabStrip1_Click()
{
    const QString key = SelectedAppKey();
    const softInfoCls* rec = SoftInfos.find(key);
    // The first tab shows the app's message; any other tab shows its send list, or nothing when no
    // app is selected.
    if (TabStrip1Tabs->currentIndex() == 0) {
        if (rec)
            Text2->setPlainText(rec->Message);
        return;
    }
    int count = 0;
    Text2->setPlainText(rec ? GetSendList(key, count) : QString());
}

void Form1::Command2_Click()
{
    if (const softInfoCls* rec = SoftInfos.find(SelectedAppKey()))
        ShellOpen(rec->Readme);  // a readme that is a program, or gone, is not opened
}

void Form1::ListView3_DblClick(int row)
{
    QTreeWidgetItem* item = ListView3->topLevelItem(row);
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    const QString value = item->text(1);
    // Only keyed rows with a non-empty value open anything.
    if (key.isEmpty() || value.isEmpty())
        return;
    if (key == QLatin1String("URL"))
        ShellOpenWebAddress(value);
    else if (key == QLatin1String("MAIL"))
        ShellOpenMail(value);
}
