// The device panel of the main window: the device's files, BIOS version and
// free space, and deleting, running and sending files.
#include "app/form1.h"
#include "common/cp932.h"
#include "common/paths.h"
#include "common/search.h"
#include "common/uiservices.h"
#include "device/pieceif.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

namespace {

// ListView2_Event turns Qt's Delete and X key releases into these values, and ListView2_KeyUp
// compares against them.
constexpr int kKeyDelete = 46;
constexpr int kKeyX = 88;

const QString kAsk = QStringLiteral("\r\nよろしいですか？");

// Local files named by the drag, in native separators; URLs that are not local files are dropped.
// Null data or no URLs gives an empty list, which makes the drop handlers refuse the drag.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    return paths;
}

}  // namespace

void Form1::GetPieceFiles()
{
    ListView2->clear();
    // -1 means no device: DirInfo is reset so the old count and free space do not linger, and the
    // labels show version 0.00 and the unconnected status.
    if (pceGetVer(PceVer) == -1) {
        DirInfo = PceDirInfo{};
        Label2->setText(QStringLiteral("Ver0.00"));
        StatusPanel1->setText(QStringLiteral("未接続"));
        return;
    }
    pceDir(DirInfo);
    // Rows are limited by both DirInfo.Count and the size of PceFiles, so a count larger than the
    // files held never indexes past PceFiles.
    const int rows = std::min<int>(DirInfo.Count, static_cast<int>(PceFiles.size()));
    for (int i = 0; i < rows; ++i) {
        auto* row = new QTreeWidgetItem(ListView2);
        row->setText(0, PceFiles[i].PfName);
        row->setData(0, Qt::UserRole, PceFiles[i].PfName);
        row->setText(1, QString::number(PceFiles[i].PfSize));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    Label2->setText(QStringLiteral("Ver%1.%2").arg(PceVer.BiosMajor).arg(PceVer.BiosMinor));
    StatusPanel1->setText(QStringLiteral("%1 sectors ( %2 bytes ) Free").arg(DirInfo.FreeSectors).arg(DirInfo.FreeBytes));
}

void Form1::Command4_Click() { GetPieceFiles(); }

void Form1::ListView2_KeyUp(int keyCode)
{
    QTreeWidgetItem* current = ListView2->currentItem();
    // Neither key does anything on an empty list or with no current row.
    if (ListView2->topLevelItemCount() == 0 || !current)
        return;
    if (keyCode == kKeyDelete) {
        if (MsgBox(QStringLiteral("選択ファイルを削除します") + kAsk, MsgIcon::Question, MsgButtons::YesNo, 2, this) !=
            MsgAnswer::Yes)
            return;
        // Every selected row is deleted, not only the current one; results above 1000 are shown
        // with the row's name, others are not reported. The list is read again afterwards.
        for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = ListView2->topLevelItem(i);
            if (!row->isSelected())
                continue;
            int result = pceDelete(row->text(0));
            if (result > 1000)
                MsgBox(PceErrorText(result) + QStringLiteral("\r\n") + row->text(0), MsgIcon::Critical);
        }
        GetPieceFiles();
    } else if (keyCode == kKeyX) {
        const QString name = current->text(0);
        const QString program = AddSep(ProgramDir());
        const QString srf = program + QStringLiteral("exec.srf");
        // Running needs a .pex name and exec.srf beside the program.
        if (GetExt(name) != QLatin1String("pex") || !QFile::exists(srf))
            return;
        if (MsgBox(QStringLiteral("選択ファイルを実行します") + kAsk, MsgIcon::Question, MsgButtons::YesNo, 2, this) !=
            MsgAnswer::Yes)
            return;
        // The request file holds "0," and the CP932 name, then two CRLFs. It is sent to the device
        // and removed from the PC before exec.srf is started.
        const QString request = program + QStringLiteral("exec.dat");
        QFile dat(request);
        if (dat.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            dat.write("0," + cp932::encode(name) + "\r\n\r\n");
            dat.close();
        }
        pceWrite(request);
        QFile::remove(request);
        pceExec(srf);
    }
}

void Form1::ListView2_OLEDragDrop(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    ListView2->setFocus();
    // Here only an explicit No stops the transfer, whereas delete and run go on only for Yes.
    if (MsgBox(QStringLiteral("ドロップされたファイルをP/ECEに転送します") + kAsk, MsgIcon::Question,
               MsgButtons::YesNo, 1, this) == MsgAnswer::No)
        return;
    for (const QString& path : paths) {
        // Paths are sent in order; a failure is shown and the next path is still sent.
        int result = pceWrite(path);
        if (result > 1000)
            MsgBox(PceErrorText(result), MsgIcon::Critical);
    }
    GetPieceFiles();
}

bool Form1::ListView2_Event(QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeats are ignored, so holding the key does not raise the prompt again; returning
        // false lets the view handle the key too.
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_X))
            ListView2_KeyUp(key->key() == Qt::Key_Delete ? kKeyDelete : kKeyX);
    }
    return false;
}

bool Form1::ListView2_DropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    // Enter and move are accepted as a copy only when at least one local file is among the URLs.
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths = droppedFiles(drop->mimeData());
        if (paths.isEmpty())
            return false;
        // The drop is accepted before the confirmation dialog runs.
        drop->acceptProposedAction();
        ListView2_OLEDragDrop(paths);
        return true;
    }
    default: return false;
    }
}
