#include "ui/device/devicepanel.h"

#include "common/cp932.h"
#include "common/naturalorder.h"
#include "common/paths.h"
#include "common/printable.h"
#include "common/texts.h"
#include "device/bridgestarter.h"
#include "device/deviceops.h"
#include "ui/common/droppedfiles.h"
#include "ui/common/focusframe.h"
#include "ui/common/formlayout.h"
#include "ui/common/pickers.h"
#include "ui/common/reportlist.h"
#include "ui/common/uiservices.h"
#include "ui/device/devicereport.h"
#include "ui/device/devicework.h"

#include <QDir>
#include <QDropEvent>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// The device's files: they can be dragged out to a file manager, as copies.
class DeviceFileList : public FocusFramed<QTreeWidget> {
public:
    DeviceFileList(QWidget* parent, DevicePanel* panel) : FocusFramed<QTreeWidget>(parent), panel_(panel) {}

protected:
    void startDrag(Qt::DropActions) override
    {
        QMimeData* data = panel_->dragData();
        if (!data)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    DevicePanel* panel_;
};

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor& colour)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The fill moved away from the text's lightness until small text reads on
// it, a style's lighter shade of it too.
QColor readableBehind(const QColor& text, QColor fill)
{
    constexpr double kReadable = 4.5;
    const bool lightText = luminance(text) > 0.5;
    for (int step = 0; step < 30; ++step) {
        if (std::min(contrast(text, fill), contrast(text, fill.lighter(125))) >= kReadable)
            break;
        fill = lightText ? fill.darker(110) : fill.lighter(110);
    }
    return fill;
}

const QString kNoticeText = QStringLiteral("P/ECEが接続されていません\n\nP/ECEをつないで下さい。"
                                                 "仮想のP/ECEは pece-emu を起動して下さい。");

// The notice's line for a device library that could not be used: the file
// and the bridge's reason. The file by its name: its folder is in the tooltip.
QString libraryProblemLine(const QString& library, const QString& reason)
{
    return QStringLiteral("P/ECEのライブラリ %1 を使えません（%2）。設定 → 環境設定 でライブラリを確かめて下さい。")
        .arg(fileNameOf(library), reason);
}

}  // namespace

DevicePanel::DevicePanel(DeviceModel* model, QWidget* parent)
    : QWidget(parent),
      form_(new FormLayout(this, QSize(233, 217))),
      titleLabel_(form_->place(new QLabel(QStringLiteral("P/ECE"), this), {0, 0, 97, 25})),
      // Above the list, whose heading would cover its lower edge.
      biosLabel_(form_->place(new QLabel(QStringLiteral("Ver0.00"), this), {96, 7, 57, 17}, {1, 0, 0, 0})),
      fileList_(form_->place(reportList<DeviceFileList>(this, {QStringLiteral("ファイル名"), QStringLiteral("サイズ")}, this), {0, 24, 161, 193},
                             {0, 0, 1, 1})),
      // The refresh button sits to the right of the list, its arrow pointing at it.
      refreshButton_(form_->place(new QPushButton(QStringLiteral("←更新"), this), {168, 192, 65, 25}, {1, 1, 0, 0})),
      freeSpaceLabel_(new QLabel(this)),
      menu_(new QMenu(this)),
      notice_(new QLabel(fileList_->viewport())),
      usageBar_(new QProgressBar(this)),
      fileCount_(new QLabel(this)),
      model_(model)
{
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 18, QFont::Bold, true));
    biosLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A label that shows a value is read as that value; its role is the description.
    biosLabel_->setAccessibleDescription(QStringLiteral("P/ECEのBIOSのバージョン"));
    freeSpaceLabel_->setAccessibleDescription(QStringLiteral("P/ECEの空き容量"));
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sizes keep every digit, right-aligned; names take what is left and elide.
    fileList_->header()->setStretchLastSection(false);
    fileList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    fileList_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    fileList_->header()->setMinimumSectionSize(60);  // as drawn: room around the heading
    fileList_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    fileList_->header()->setSectionsClickable(true);
    connect(fileList_->header(), &QHeaderView::sectionClicked, this, &DevicePanel::headingClicked);
    fileList_->installEventFilter(this);
    fileList_->viewport()->installEventFilter(this);
    fileList_->setAcceptDrops(true);
    fileList_->viewport()->setAcceptDrops(true);
    connect(refreshButton_, &QPushButton::clicked, this, &DevicePanel::refresh);
    // F5 belongs to the window's menu entry that names it.
    refreshButton_->setToolTip(QStringLiteral("P/ECEのファイル一覧を読み直す (F5)"));
    // The same actions as the Delete and X keys.
    deleteAction_ = menu_->addAction(QStringLiteral("削除"));
    runAction_ = menu_->addAction(QStringLiteral("実行"));
    // The keys shown beside them; they act in the open menu only (the list takes its own keys).
    deleteAction_->setShortcut(QKeySequence(Qt::Key_Delete));
    runAction_->setShortcut(QKeySequence(Qt::Key_X));
    for (QAction* action : {deleteAction_, runAction_}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
    copyAction_ = menu_->addAction(QStringLiteral("PCへコピー..."));
    connect(copyAction_, &QAction::triggered, this, &DevicePanel::copySelectedToPc);
    // Dragged out, the selected files go as copies; dropped back on the list, nothing happens.
    fileList_->setDragEnabled(true);
    fileList_->setDragDropMode(QAbstractItemView::DragDrop);
    fileList_->setDefaultDropAction(Qt::CopyAction);
    connect(deleteAction_, &QAction::triggered, this, &DevicePanel::deleteSelectedFiles);
    connect(runAction_, &QAction::triggered, this, [this] { runCurrentFile(WhyNot::Told); });
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMenu(fileList_->viewport()->mapToGlobal(at)); });
    fileList_->setAccessibleName(QStringLiteral("P/ECE内のファイル"));
    // Over the empty list while no device answers; the list's own name stays.
    notice_->setText(kNoticeText);
    notice_->setWordWrap(true);
    // The narrow list takes the first line whole at a slightly smaller size.
    QFont smaller = notice_->font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    notice_->setFont(smaller);
    noticePointSize_ = smaller.pointSizeF();
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setMargin(6);
    notice_->setAccessibleName(QStringLiteral("P/ECEが接続されていません"));
    notice_->hide();
    // The room at a glance; hidden while it is not known.
    usageBar_->setRange(0, 100);
    usageBar_->setFormat(QStringLiteral("使用 %p%"));
    usageBar_->setAccessibleName(QStringLiteral("P/ECEの使用量"));
    usageBar_->setMaximumSize(110, 14);
    // The label lies across the filled part and the empty one: the filled
    // part is made dark (or light) enough for its text to read.
    QPalette colours = usageBar_->palette();
    colours.setColor(QPalette::Highlight, readableBehind(colours.color(QPalette::HighlightedText),
                                                          colours.color(QPalette::Highlight)));
    usageBar_->setPalette(colours);
    usageBar_->hide();
    fileCount_->setAccessibleDescription(QStringLiteral("P/ECEのファイル数と上限"));
    fileCount_->hide();
    connect(model_, &DeviceModel::changed, this, &DevicePanel::showDevice);
    refreshButton_->setAccessibleName(QStringLiteral("←更新"));
    refreshButton_->setAccessibleDescription(QStringLiteral("P/ECEのファイル一覧を読み直す"));
    updateMask();
    showDevice();
}

void DevicePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void DevicePanel::fitNotice()
{
    notice_->setGeometry(fileList_->viewport()->rect());
    if (noticePointSize_ <= 0)
        return;  // a font sized in pixels stays as it is
    // A longer notice (a library that could not be used) goes down in size
    // until it fits the list, down to two thirds of its own.
    QFont font = notice_->font();
    for (double size = noticePointSize_; size >= noticePointSize_ * 0.66; size -= noticePointSize_ * 0.06) {
        font.setPointSizeF(size);
        notice_->setFont(font);
        if (notice_->heightForWidth(notice_->width()) <= notice_->height())
            break;
    }
}

void DevicePanel::updateMask()
{
    // The panel's box reaches into the details panel's column for the refresh
    // button; only its own controls take clicks.
    setMask(QRegion(titleLabel_->geometry()) + biosLabel_->geometry() + fileList_->geometry() +
            refreshButton_->geometry());
}

void DevicePanel::showDevice()
{
    // The files chosen stay chosen through a refresh, by name.
    const QStringList selected = selectedNames();
    const QString current = fileList_->currentItem() ? fileList_->currentItem()->text(0) : QString();
    fillList();
    for (int i = 0; i < fileList_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = fileList_->topLevelItem(i);
        if (row->text(0) == current)
            fileList_->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
        row->setSelected(selected.contains(row->text(0)));
    }
}

void DevicePanel::fillList()
{
    const DeviceSnapshot& device = model_->snapshot();
    fileList_->clear();
    const QString problem = model_->bridge() ? model_->bridgeProblem() : QString();
    if (problem.isEmpty()) {
        notice_->setText(kNoticeText);
        notice_->setToolTip(QString());
    } else {
        notice_->setText(kNoticeText + QStringLiteral("\n\n") + libraryProblemLine(model_->bridge()->library(), problem));
        notice_->setToolTip(model_->bridge()->library() + QStringLiteral("\n") + problem);
    }
    fitNotice();
    notice_->setVisible(!device.connected());
    showRoom(device);
    if (!device.connected()) {
        biosLabel_->setText(QStringLiteral("Ver0.00"));
        freeSpaceLabel_->setText(QStringLiteral("未接続"));
        return;
    }
    // A version that could not be read shows as none.
    biosLabel_->setText(device.version.number == 0 ? QStringLiteral("Ver0.00")
                                                   : QStringLiteral("Ver%1.%2").arg(device.version.major).arg(device.version.minor));
    if (!device.listed()) {
        // The previous listing is no longer the device's: show none.
        freeSpaceLabel_->setText(QStringLiteral("ファイル一覧を取得できません: ") + deviceResultText(device.result));
        return;
    }
    const DeviceListing& listing = device.listing;
    for (const int i : shownOrder(listing)) {
        auto* row = new QTreeWidgetItem(fileList_);
        row->setText(0, printableText(listing.files[i].name));
        row->setData(0, Qt::UserRole, listing.files[i].name);
        row->setText(1, QString::number(listing.files[i].size));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    freeSpaceLabel_->setText(listing.complete ? freeSpaceText(listing)
                                              : QStringLiteral("ファイル一覧が途中で切れています（%1 件まで）")
                                                    .arg(listing.listedCount()));
}

QList<int> DevicePanel::shownOrder(const DeviceListing& listing) const
{
    QList<int> rows(listing.listedCount());
    std::iota(rows.begin(), rows.end(), 0);
    if (sortColumn_ < 0)
        return rows;
    auto compare = [&](int a, int b) {
        const DeviceFile& x = listing.files[a];
        const DeviceFile& y = listing.files[b];
        if (sortColumn_ == 1)
            return (x.size > y.size) - (x.size < y.size);
        return compareNatural(x.name, y.name);
    };
    // Files alike in the order keep the device's order either way round.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return rows;
}

void DevicePanel::headingClicked(int column)
{
    if (column != sortColumn_)
        setSort(column, Qt::AscendingOrder);
    else if (sortOrder_ == Qt::AscendingOrder)
        setSort(column, Qt::DescendingOrder);
    else
        setSort(-1, Qt::AscendingOrder);
}

void DevicePanel::setSort(int column, Qt::SortOrder order)
{
    sortColumn_ = column == 0 || column == 1 ? column : -1;
    sortOrder_ = order;
    QHeaderView* header = fileList_->header();
    header->setSortIndicatorShown(sortColumn_ >= 0);
    if (sortColumn_ >= 0)
        header->setSortIndicator(sortColumn_, sortOrder_);
    showDevice();
    if (fileList_->currentItem())
        fileList_->scrollToItem(fileList_->currentItem());
}

void DevicePanel::showRoom(const DeviceSnapshot& device)
{
    const int total = device.totalSectors();
    usageBar_->setVisible(total > 0 && usageBarRoom_);
    if (total > 0) {
        const int used = total - device.freeSectors();
        usageBar_->setValue(static_cast<int>(qint64(used) * 100 / total));
        usageBar_->setToolTip(QStringLiteral("%1 / %2 セクタ使用").arg(used).arg(total));
    }
    fileCount_->setVisible(device.listed() && fileCountRoom_);
    fileCount_->setText(QStringLiteral("%1 / %2 ファイル").arg(device.listing.fileCount).arg(device.entryLimit()));
}

void DevicePanel::setStatusRoom(bool usageBar, bool fileCount)
{
    if (usageBar == usageBarRoom_ && fileCount == fileCountRoom_)
        return;
    usageBarRoom_ = usageBar;
    fileCountRoom_ = fileCount;
    showRoom(model_->snapshot());
}

void DevicePanel::showFiles(const QStringList& names)
{
    QTreeWidgetItem* first = nullptr;
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < fileList_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = fileList_->topLevelItem(i);
        if (names.contains(row->text(0))) {
            first = first ? first : row;
            last = row;
        }
    }
    if (!last)
        return;
    fileList_->scrollToItem(first);
    fileList_->scrollToItem(last);
}

bool DevicePanel::confirm(const QString& what, const QStringList& names, int defaultButton)
{
    // The question names what it acts on: a few files by name, then how many more.
    return showDetailedMessage(what + QStringLiteral("\r\nよろしいですか？"), someNames(names), MsgIcon::Question,
                               MsgButtons::YesNo, defaultButton, this) == MsgAnswer::Yes;
}

void DevicePanel::deleteSelectedFiles()
{
    // Only what is selected: focus resting on a file chooses nothing.
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    if (!confirm(QStringLiteral("選択ファイルを削除します"), names, 2))
        return;
    TransferOutcome outcome;
    runDeviceWork(*model_, window(), QStringLiteral("P/ECEのファイルを削除しています"),
                  [&](Progress& progress) { outcome = deleteFiles(link(), names, {}, progress); });
    if (outcome.interrupted)
        showStoppedOutcome(outcome, false, this);
    if (outcome.endedBeforeStop)
        showEndedBeforeStop(outcome, false, this);
    showDeleteOutcome(outcome, true, this);
}

const QTreeWidgetItem* DevicePanel::chosenFile() const
{
    const QTreeWidgetItem* current = fileList_->currentItem();
    return current && current->isSelected() ? current : nullptr;
}

void DevicePanel::runCurrentFile(WhyNot whyNot)
{
    const QTreeWidgetItem* current = chosenFile();
    if (!current)
        return;
    using Status = RunOnDeviceOutcome::Status;
    const QString name = current->text(0);
    const auto ask = [this, name] { return confirm(QStringLiteral("選択ファイルを実行します"), {name}, 2); };
    std::optional<DeviceModel::Operation> operation;
    const RunOnDeviceOutcome run = runOnDevice(link(), name, shippedFile(QStringLiteral("exec.srf")), [&] {
        if (!ask())
            return false;
        operation.emplace(*model_);  // the request is on the device now, or the list was stale
        return true;
    });
    operation.reset();
    const bool told = whyNot == WhyNot::Told;
    switch (run.status) {
    case Status::NotAProgram:
        if (told)
            showMessage(name + QStringLiteral("\r\nはプログラム（.pex）ではないため実行出来ません"), MsgIcon::Exclamation,
                        MsgButtons::Ok, 1, this);
        return;
    case Status::Cancelled: return;
    case Status::NoLauncher:
        if (told)
            showMessage(QStringLiteral("起動用のファイル exec.srf が見つからない為、実行出来ません\r\n") + run.launcher,
                        MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return;
    case Status::NotOnDevice:
        showMessage(name + QStringLiteral("\r\nはP/ECEにありません"), MsgIcon::Critical, MsgButtons::Ok, 1, this);
        break;
    case Status::RequestNotWritten:
        showMessage(QStringLiteral("実行要求 exec.dat を書き込めませんでした\r\n") + run.requestPath, MsgIcon::Critical,
                    MsgButtons::Ok, 1, this);
        return;
    case Status::DeviceFailed:
        showDeviceFailure(deviceResultText(run.result), run.result, this);
        break;
    case Status::Started: break;
    }
}

void DevicePanel::showMenu(const QPoint& globalPos)
{
    // 実行 only for a program.
    const QTreeWidgetItem* current = chosenFile();
    deleteAction_->setEnabled(!fileList_->selectedItems().isEmpty());
    copyAction_->setEnabled(!fileList_->selectedItems().isEmpty());
    runAction_->setEnabled(current && isRunnableName(current->text(0)));
    if (!globalPos.isNull())
        menu_->popup(globalPos);
}

void DevicePanel::sendFiles(const QStringList& paths, bool dropped)
{
    if (paths.isEmpty())
        return;
    fileList_->setFocus();
    // Checked, and asked, before anything goes: a bad file found halfway would
    // leave half of what was dropped.
    if (const std::optional<SendRefusal> refused = sendRefusal(paths)) {
        TransferOutcome outcome;
        outcome.refused = refused;
        showSendOutcome(outcome, this);
        return;
    }
    QStringList names;
    for (const QString& path : paths)
        names << fileNameOf(path);
    if (!confirm(dropped ? QStringLiteral("ドロップされたファイルをP/ECEに転送します")
                         : QStringLiteral("選んだファイルをP/ECEに転送します"),
                 names, 1))
        return;
    TransferOutcome outcome;
    runDeviceWork(*model_, window(), QStringLiteral("P/ECEに転送しています"),
                  [&](Progress& progress) { outcome = ::sendFiles(link(), paths, {}, {}, progress); });
    if (outcome.interrupted)
        showStoppedOutcome(outcome, true, this);
    if (outcome.endedBeforeStop)
        showEndedBeforeStop(outcome, true, this);
    showSendOutcome(outcome, this);
    if (!outcome.refused)
        showFiles(sentNames(outcome));
}

bool DevicePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fileList_->viewport()) {
        if (event->type() == QEvent::Resize)
            fitNotice();
        return handleDrop(event);
    }
    // X runs the file current when it was pressed: the list's type-ahead must
    // not first move to a file starting with "x".
    if (watched == fileList_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+F10 opens the pop-up menu as the Menu key does, at the current file.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            const QTreeWidgetItem* current = fileList_->currentItem();
            const QRect at = current ? fileList_->visualItemRect(current) : QRect();
            showMenu(fileList_->viewport()->mapToGlobal(current ? at.bottomLeft() : QPoint(0, 0)));
            return true;
        }
        if (key->key() == Qt::Key_X && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return true;
    }
    if (watched == fileList_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && key->key() == Qt::Key_Delete)
            deleteSelectedFiles();
        else if (!key->isAutoRepeat() && key->key() == Qt::Key_X)
            runCurrentFile(WhyNot::Quiet);
    }
    return QWidget::eventFilter(watched, event);
}

bool DevicePanel::handleDrop(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // The list's own files dragged back onto it: nothing to send.
        if (drag->source() == fileList_) {
            drag->ignore();
            return true;
        }
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == fileList_) {
            drop->ignore();
            return true;
        }
        QStringList paths = droppedFiles(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        sendFiles(paths);
        return true;
    }
    default: return false;
    }
}

DevicePanel::~DevicePanel() = default;

QStringList DevicePanel::selectedNames() const
{
    QStringList names;
    for (int i = 0; i < fileList_->topLevelItemCount(); ++i)
        if (fileList_->topLevelItem(i)->isSelected())
            names << fileList_->topLevelItem(i)->text(0);
    return names;
}

namespace {

// Each name's size as the device listed it (-1: not listed), for the bytes
// progress counts and to know a copy is whole.
QList<qint64> listedSizes(const DeviceSnapshot& device, const QStringList& names)
{
    QList<qint64> sizes;
    for (const QString& name : names)
        sizes << device.sizeOf(name);
    return sizes;
}

}  // namespace

TransferOutcome DevicePanel::fetchToPc(const QStringList& names, const QString& folder)
{
    TransferOutcome outcome;
    QString why;
    const QList<qint64> sizes = listedSizes(model_->snapshot(), names);
    runDeviceWork(*model_, window(), QStringLiteral("PCへコピーしています"), [&](Progress& progress) {
        outcome = fetchFiles(link(), names, folder, {}, &why, progress, sizes);
    });
    if (!outcome.interrupted && !outcome.failed.isEmpty()) {
        const FileFailure& first = outcome.failed.front();
        QString text = deviceResultText(first.result) + QStringLiteral("\r\n") + withTrailingSeparator(folder) + first.file;
        if (!why.isEmpty() && first.result.kind() == DeviceResult::Kind::PcWriteFailed)
            text += QStringLiteral("\r\n理由: ") + why;
        showDeviceFailure(text, first.result, this);
    }
    return outcome;
}

void DevicePanel::copySelectedToPc()
{
    QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    const QString folder =
        browseForFolder(window(), QStringLiteral("コピー先のフォルダを指定して下さい"), copyFolder_);
    if (folder.isEmpty())
        return;
    copyFolder_ = folder;
    // A file of the same name there is the user's: asked about before anything is written.
    QStringList there;
    for (const QString& name : names)
        if (QFileInfo::exists(withTrailingSeparator(folder) + name))
            there << name;
    if (!there.isEmpty()) {
        const MsgAnswer answer = showDetailedMessage(
            QStringLiteral("コピー先に同じ名前のファイルがあります\r\n") + folder + QStringLiteral("\r\n置き換えますか？"),
            someNames(there) + QStringLiteral("\r\n「いいえ」はそれらを残して、ほかのファイルだけをコピーします"),
            MsgIcon::Question, MsgButtons::YesNoCancel, 2, this);
        if (answer == MsgAnswer::Cancel)
            return;
        if (answer == MsgAnswer::No)
            for (const QString& name : there)
                names.removeAll(name);
        if (names.isEmpty())
            return;
    }
    const TransferOutcome outcome = fetchToPc(names, folder);
    if (outcome.interrupted) {
        showStoppedOutcome(outcome, true, this);
        return;
    }
    if (!outcome.done.isEmpty())
        showDetailedMessage(QStringLiteral("%1 個のファイルをPCへコピーしました\r\n").arg(outcome.done.size()) + folder,
                            someNames(outcome.done), MsgIcon::Information, MsgButtons::Ok, 1, this);
}

QMimeData* DevicePanel::dragData()
{
    const QStringList names = selectedNames();
    if (names.isEmpty() || model_->busy())
        return nullptr;
    // A fresh folder each time: the previous drag's copies go with the old one.
    dragged_ = std::make_unique<QTemporaryDir>();
    if (!dragged_->isValid())
        return nullptr;
    const TransferOutcome outcome = fetchToPc(names, dragged_->path());
    if (outcome.interrupted || !outcome.failed.isEmpty() || outcome.done.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString& name : outcome.done)
        urls << QUrl::fromLocalFile(withTrailingSeparator(dragged_->path()) + name);
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}
