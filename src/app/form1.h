#pragma once
// The main window: favourites tree, app list, device panel and details panel.
#include <QHash>
#include <QMainWindow>

#include <memory>

class AppListModel;
class QEventLoop;
class QLabel;
class QListView;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // What the app list shows: "default" or a favourite's name.
    QString NowTree = QStringLiteral("default");

    // App list and details panel.
    void LV1_Init();
    void LV3_Init();
    void GetSoftList(const QString& DM);
    void GetFSI(const QString& Key);
    // The key of the app list's selected item; empty when none is selected.
    QString SelectedAppKey() const;
    // Selects the app list's item with this key; false when there is none.
    bool SelectApp(const QString& key);
    void ListView1_ItemClick(const QString& key);
    void TabStrip1_Click();
    void Command2_Click();
    // A double-click on the details row with this index.
    void ListView3_DblClick(int row);

    // Favourites tree and the app list's commands.
    void TV1_Init();
    void SelectTree(const QString& key);
    // Makes the tree node with this key the current one; false when there is none.
    bool SelectTreeNode(const QString& key);
    void TreeView1_MouseUp(Qt::MouseButton button);
    // Sets the pop-up menu's items for what the list shows, then shows it at pos
    // (a null pos only prepares the menu).
    void ListView1_MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    void mnuPOP_OD_Click();
    void mnuPOP_GoFavorite_Click();
    void mnuPOP_Del_Click();
    void mnuCreFav_Click();
    // After the favourites were edited: renamed maps old names to new ones. The
    // list follows a renamed favourite and falls back to the uncategorised apps
    // when its favourite is gone.
    void FavouritesEdited(const QHash<QString, QString>& renamed);

    // Device panel.
    void GetPieceFiles();
    void Command4_Click();
    // Delete (46) and X (88) released on the device list.
    void ListView2_KeyUp(int keyCode);
    // PC files dropped on the device list.
    void ListView2_OLEDragDrop(const QStringList& paths);

    // Sending and removing the selected app.
    void Command1_Click();
    void Command3_Click();

    // Sets the device clock at the start of the next minute; the device result.
    int pceSetTime();
    void mnuSetTime_Click();

    // Menu handlers.
    void mnuExit_Click();
    void mnuOD_Click();
    void mnuCustK_Click();

    // Controls, named as the rest of the program refers to them.
    QTreeWidget* TreeView1 = nullptr;
    QListView* ListView1 = nullptr;
    AppListModel* ListView1Items = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QToolButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command4 = nullptr;
    QTreeWidget* ListView3 = nullptr;
    QWidget* TabStrip1 = nullptr;
    QTabBar* TabStrip1Tabs = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QImage* Picture1 = nullptr;
    QIcon* ImageList2 = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuAddFav = nullptr;
    QAction* mnuLine1 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuTool = nullptr;
    QAction* mnuAll_Backup = nullptr;
    QAction* mnuSetTime = nullptr;
    QAction* mnuOD = nullptr;
    QMenu* mnuCust = nullptr;
    QAction* mnuCreFav = nullptr;
    QAction* mnuCustK = nullptr;
    QMenu* mnuPOPUP_LV1 = nullptr;
    QAction* mnuPOP_OD = nullptr;
    QAction* mnuPOP_GoFavorite = nullptr;
    QAction* mnuPOP_Del = nullptr;

    static constexpr int kClientWidth = 524;
    static constexpr int kClientHeight = 404;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Events of the lists, by panel.
    bool ListView2_Event(QEvent* event);
    bool ListView2_DropEvent(QEvent* event);

private:
    void buildControls(QWidget* client);
    void buildMenus();
    std::unique_ptr<QIcon> treeIcon_;
    QEventLoop* timeSetWait_ = nullptr;  // the clock setting's wait, while it runs
};

// Sets the window's title to the program's name and version.
void SetCaption(QWidget* window, bool preRelease);
