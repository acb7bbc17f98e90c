#pragma once
// The device panel: the device's files with their sizes, its BIOS version and
// free space, a refresh button; deleting (Delete) and running (X) device
// files, and sending PC files dropped on the list.
#include "device/devicemodel.h"
#include "device/deviceops.h"

#include <QWidget>

#include <memory>

class FormLayout;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTemporaryDir;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class DevicePanel : public QWidget {
    Q_OBJECT
public:
    // The panel shows the model's device and refreshes it after each of its commands.
    explicit DevicePanel(DeviceModel* model, QWidget* parent = nullptr);
    ~DevicePanel() override;

    DeviceModel* model() const { return model_; }
    const DeviceLink& link() const { return model_->link(); }

    // Reads the device's version and files afresh.
    void refresh() { model_->refresh(); }
    // Scrolls the list so the files just sent show (the last of them listed,
    // and as many of the others as fit): a new file is listed at the end,
    // which may lie below what the list shows.
    void showFiles(const QStringList& names);
    // Asks, then deletes the selected device files.
    void deleteSelectedFiles();
    // Asks, then starts the current device file when it is a program. Quiet
    // (the X key): a file that is no program, or no exec.srf to start it
    // with, does nothing and says nothing; the menu's 実行 says why.
    enum class WhyNot { Told, Quiet };
    void runCurrentFile(WhyNot whyNot = WhyNot::Told);
    // Asks, then sends the PC files to the device: dropped on the list, or
    // chosen in a file dialog (ファイルをP/ECEへ送る...).
    void sendFiles(const QStringList& paths, bool dropped = true);
    // PCへコピー...: asks for a folder, then copies the selected device files
    // into it, each whole or not at all; files of the same name there are
    // asked about first.
    void copySelectedToPc();
    // What a drag out of the list carries: the selected files, copied from
    // the device into a folder of the panel's own. Null when nothing is
    // selected or the copy failed (told).
    QMimeData* dragData();
    // The selected files' names, in the list's order.
    QStringList selectedNames() const;
    // The list's pop-up menu (削除, 実行, PCへコピー...) at this place on the screen; a null
    // place only prepares it.
    void showMenu(const QPoint& globalPos);
    QMenu* menu() const { return menu_; }

    // The list's order: the device's own (column -1), or by name (0) or size
    // (1). A click on a heading sorts by it, again the other way, a third
    // time back to the device's own order. The selection stays.
    void setSort(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* biosLabel() const { return biosLabel_; }
    QTreeWidget* deviceFileList() const { return fileList_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    // For the status bar: the free space, or "未接続".
    QLabel* freeSpaceLabel() const { return freeSpaceLabel_; }
    // Over the list while no device answers: what to do.
    QLabel* notConnectedNotice() const { return notice_; }
    // For the status bar, beside the free space: the sectors used (its value
    // the used percentage) and the files against the entry limit ("12 / 96").
    QProgressBar* usageBar() const { return usageBar_; }
    QLabel* fileCountLabel() const { return fileCount_; }
    // Whether the status bar has room for the bar and the count; without it
    // they stay hidden while the device would show them.
    void setStatusRoom(bool usageBar, bool fileCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The notice over the list's whole viewport, its text at a size that fits.
    void fitNotice();
    // Shows the model's snapshot, the files chosen kept.
    void showDevice();
    void fillList();
    // The listing's rows in the order the list shows them.
    QList<int> shownOrder(const DeviceListing& listing) const;
    void headingClicked(int column);
    void showRoom(const DeviceSnapshot& device);
    void updateMask();
    // The file 実行 acts on: the current one when it is selected.
    const QTreeWidgetItem* chosenFile() const;
    bool handleDrop(QEvent* event);
    bool confirm(const QString& what, const QStringList& names, int defaultButton);
    // Copies device files into a PC folder under the progress view; a failure
    // is told (the file, the cause, what to do).
    TransferOutcome fetchToPc(const QStringList& names, const QString& folder);

    FormLayout* form_;
    QLabel* titleLabel_;
    QLabel* biosLabel_;
    QTreeWidget* fileList_;
    QPushButton* refreshButton_;
    QLabel* freeSpaceLabel_;
    QMenu* menu_;
    QLabel* notice_;
    double noticePointSize_ = 0;  // the notice's own size, before it is fitted
    QProgressBar* usageBar_;
    QLabel* fileCount_;
    bool usageBarRoom_ = true;
    bool fileCountRoom_ = true;
    QAction* deleteAction_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QString copyFolder_;  // where the last copy went, offered again
    // The copies the last drag out carried: kept until the next drag, as the
    // file manager may read them after the drop.
    std::unique_ptr<QTemporaryDir> dragged_;
    DeviceModel* model_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
