#pragma once
// The main window: the favourites tree, the app list, the details panel and the
// device panel, with the menus that tie them together.
#include "common/archive.h"
#include "common/nocasekey.h"
#include "common/settings.h"
#include "device/devicelink.h"
#include "favorites/favouritesstore.h"
#include "ui/favorites/favouritestree.h"
#include "library/applibrary.h"
#include "library/applistmodel.h"
#include "library/appreader.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class QFileSystemWatcher;
class QTimer;
class AppListMenu;
class AppListView;
class ClockSetter;
class FormLayout;
class DeviceModel;
class DetailsPanel;
class DevicePanel;
class QAction;
class QMenu;
class QStatusBar;
class QLabel;
class QLineEdit;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 524;
    static constexpr int kClientHeight = 404;

    struct Menus {
        QMenu* file = nullptr;
        QAction* addApps = nullptr;
        QAction* reload = nullptr;
        QAction* exit = nullptr;
        QMenu* view = nullptr;
        QAction* findApp = nullptr;
        QMenu* order = nullptr;
        QList<QAction*> orders;  // 見つけた順, タイトル順, ファイル名順, サイズ順: AppOrder's values
        QMenu* tools = nullptr;
        QAction* refreshDevice = nullptr;
        QAction* backup = nullptr;
        QAction* setClock = nullptr;
        QAction* openBaseDir = nullptr;
        QAction* sendFiles = nullptr;
        QAction* copyToPc = nullptr;
        QMenu* settings = nullptr;
        QAction* editFavourites = nullptr;
        QAction* editSettings = nullptr;
        QAction* carryOver = nullptr;
        QMenu* help = nullptr;
        QAction* usage = nullptr;
        QAction* about = nullptr;
    };

    explicit MainWindow(const Settings& settings, QWidget* parent = nullptr);

    // What start-up shows: the tree, the favourites' apps, the device, and the
    // uncategorised apps of the base directory.
    void populate();
    // The title: the program's name and version.
    void setCaption(bool preRelease);
    // Where the window was, how its panes were divided and its lists ordered,
    // as the settings file keeps them; saved as the window closes.
    void restorePlacement();
    bool savePlacement();

    // The library and the app list.
    // Empties the library and the list, loads the favourites' apps, resets the details.
    void reloadLibrary();
    // Lists the base directory's apps that no favourite holds.
    void scanLibrary();
    // Shows the details of the app with this key.
    void showAppDetails(const QString& key);
    // What the app list shows: the uncategorised apps or a favourite's.
    const TreeNode& listShown() const { return listShown_; }
    // Shows the list a tree node stands for; the root keeps what is shown.
    void showList(const TreeNode& node);
    void showUncategorised() { showList(TreeNode::uncategorised()); }
    void showFavourite(const QString& name) { showList(TreeNode::favouriteNamed(name)); }
    void rebuildTree();

    // The app list's pop-up menu, prepared for what the list shows and shown at
    // globalPos (a null globalPos only prepares it).
    void showAppListMenu(const QPoint& globalPos);
    void openSelectedAppFolder();
    void fileSelectedAppIntoFavourite();
    void removeSelectedAppFromFavourite();
    void editFavourites();
    // After the favourites were edited: renamed maps old names to new ones. The
    // list follows a renamed favourite and falls back to the uncategorised apps
    // when its favourite is gone.
    void favouritesEdited(const QHash<QString, QString>& renamed);

    // The details panel's commands, on the app selected in the list.
    void sendSelectedApp();
    void uninstallSelectedApp();
    void openSelectedReadme();
    void showSelectedAppTab(int tab);

    // App intake: "アプリの追加" asks for files; a drop takes each file dropped.
    void addAppFromFile();
    void addDroppedFiles(const QStringList& paths);
    // Takes in an archive or a loose app file and files it into a favourite.
    void addApp(const QString& path);
    // Each in turn; several are reported together, a line for each.
    void addApps(const QStringList& paths);
    // Files the desktop opened with the program: the window comes forward and
    // takes them in, once no box of its own waits for an answer. None: it
    // only comes forward.
    void takeFilesFromDesktop(const QStringList& files);
    // Another program handed over something that names no files: one short
    // box says so (never what came), once however many such come meanwhile.
    void tellHandOffRefused();
    // ファイル → ライブラリを再読み込み: the favourites' apps and the base
    // directory read again, the list shown and the app chosen kept.
    void reloadAll();
    // What an archive must not exceed when unpacked (tests set small ones).
    void setUnpackLimits(const UnpackLimits& limits) { unpackLimits_ = limits; }

    // The link every device command of the window uses (tests give one with a short timeout).
    void setDeviceLink(const DeviceLink& link);
    const DeviceLink& deviceLink() const;
    // The device as the window shows it.
    DeviceModel* deviceModel() const { return deviceModel_; }

    // Sets the device clock at the start of the next minute; the device result.
    DeviceResult setDeviceClock();
    void openBaseDir();
    // ツール → 全ファイル転送.
    void backUpOrRestore();
    void editSettings();
    // Favourites whose entries name another machine's paths (a settings file
    // from Windows): offers to move them under the base directory. Asked by
    // itself once for an old base (at start-up), and whenever 設定 → 以前の場所から移す... asks.
    void offerCarryOver(bool asked);
    // ヘルプ → 使い方 and バージョン情報.
    void showUsage();
    void showAbout();

    const Settings& settings() const { return settings_; }
    const AppLibrary& library() const { return library_; }
    const FavouritesStore& favourites() const { return favourites_; }
    FavouritesTree* favouritesTree() const { return tree_; }
    AppListView* appList() const { return appList_; }
    AppListMenu* appListMenu() const { return appListMenu_; }
    DetailsPanel* detailsPanel() const { return details_; }
    DevicePanel* devicePanel() const { return device_; }
    QStatusBar* statusStrip() const { return statusStrip_; }
    // アプリを検索: keeps only the apps whose title, file name or maker hold the text.
    QLineEdit* searchField() const { return searchField_; }
    // "12 / 340 件を表示" while a search filters the list.
    QLabel* shownCountLabel() const { return shownCount_; }
    ClockSetter* clockSetter() const { return clockSetter_; }
    const Menus& menus() const { return menus_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The device library of the settings: the link starts its bridge when no
    // device answers. True when it changed.
    bool useDeviceLibrary();
    void buildMenus();
    // The favourite chooser for an app of this title; a new favourite named
    // there is made. leftUncategorised (when given) tells 未分類のまま.
    std::optional<QString> chooseFavourite(const QString& title, bool* leftUncategorised);
    QString titleOf(const QString& installFile) const;
    // Selects the app of this install file in the list, when it is shown.
    void selectInstalled(const QString& installFile);
    const AppRecord* selectedApp() const;
    void resetDetails();
    // 削除 as the list shown allows, and not while a device operation runs.
    void offerUninstall();
    // The tree shows another list: 削除 follows whether it holds an app.
    void offerUninstallForList();
    void listFavourite(const QString& favourite);
    // Watches the settings file: another window, pece or an editor may change it.
    void watchSettings();
    void settingsChangedOnDisk();
    // The device changed: the shown app's checks and the list's marks follow it.
    void deviceChanged();
    void markAppsOnDevice();
    // The device is probed by itself while the window is on the screen.
    void watchDevice();
    void closeAfterRun();
    void buildSearch();
    // While a search is typed: every app of the library is searched, those
    // filed elsewhere listed after the list's own, each with its place.
    bool searching() const;
    void showAppsElsewhere();
    // The list was filled anew: a search under way spans it again.
    void searchAgain();
    // Where the selected app is filed: a search's hit may be filed elsewhere
    // (the first of its places when it is filed in several).
    TreeNode selectedPlace() const;
    // Whether the selected app is a search's hit from outside the list shown.
    bool selectedElsewhere() const;
    void showShownCount();
    // The status bar shows whole what it shows: the free space, the countdown
    // and the search's count always; the check text, the usage bar and the
    // file count, in that order, while there is room for them.
    void fitStatusStrip();
    // 表示 → 並べ替え: the app list's order, kept with the window's placement.
    void setAppOrder(AppOrder order);
    void bringForward();
    // Not into the middle of a question or a run: the step comes after it.
    void afterQuestions(const std::function<void()>& step);

    Settings settings_;
    DeviceModel* deviceModel_ = nullptr;
    bool closeWanted_ = false;  // quitting was asked for during a run
    bool handOffRefusalWaiting_ = false;
    AppLibrary library_;
    FavouritesStore favourites_;
    AppReader reader_;
    TreeNode listShown_;
    QString sendableKey_;  // the app shown whose checks passed
    bool uninstallOffered_ = true;  // 削除: from the start, then while the list shown holds an app
    UnpackLimits unpackLimits_;

    FavouritesTree* tree_ = nullptr;
    AppListView* appList_ = nullptr;
    AppListMenu* appListMenu_ = nullptr;
    DetailsPanel* details_ = nullptr;
    DevicePanel* device_ = nullptr;
    QStatusBar* statusStrip_ = nullptr;
    FormLayout* form_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QLabel* shownCount_ = nullptr;
    ClockSetter* clockSetter_ = nullptr;
    Menus menus_;
    QFileSystemWatcher* settingsWatcher_ = nullptr;
    QTimer* settingsSettle_ = nullptr;
    QStringList treeNames_;  // the favourites the tree shows
    QStringList uncategorisedOrder_;  // the apps no favourite holds, as the scans found them
    bool libraryScanned_ = false;     // the base directory was walked since the library was read
    QHash<PathKey, QList<TreeNode>> placesElsewhere_;  // the search's hits filed elsewhere, every place
    qsizetype favouritesMissed_ = 0;  // favourite entries the last library load could not read
};
