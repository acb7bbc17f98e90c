/*
 * The main window. It lays out the favourites tree, app list, details panel, device panel and
 * status strip at fixed positions in a fixed-size client area. Its state is library_ (every known
 * app record), favourites_ (backed by the ini file), listShown_ (the tree node the list currently
 * shows) and sendableKey_ (the app whose send checks passed). Choosing a tree node goes to
 * showList, and clicking an app goes to showAppDetails, which checks the app against the device's
 * state. Adding, filing or removing apps edits favourites_ and then runs reloadLibrary followed by
 * scanLibrary. The constructor only builds and wires the controls; populate fills them.
 */
#include "app/mainwindow.h"

#include "app/settingsdialog.h"
#include "app/windowpos.h"
#include "backup/backupdialog.h"
#include "common/busywork.h"
#include "common/paths.h"
#include "common/pickers.h"
#include "common/place.h"
#include "common/pubfnc.h"
#include "common/readscope.h"
#include "common/shellopen.h"
#include "common/uiservices.h"
#include "device/clocksetter.h"
#include "device/devicepanel.h"
#include "favorites/appintake.h"
#include "favorites/applistmenu.h"
#include "favorites/favouritechooser.h"
#include "favorites/favouriteseditor.h"
#include "favorites/favouritestree.h"
#include "library/appfiles.h"
#include "library/applistmodel.h"
#include "library/applistview.h"
#include "library/details.h"
#include "library/detailspanel.h"
#include "library/fileset.h"
#include "library/libraryscan.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>

MainWindow::MainWindow(const Settings& settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      favourites_(settings.iniPath),
      reader_(settings.defaultIconPath),
      listShown_(TreeNode::uncategorised())
{
    // There is no maximise button, and the window is given a fixed-size hint; together with the
    // size constraint set at the end of the constructor, the window keeps the client area's size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* client = new QWidget(this);
    // Every child below is placed at absolute pixel offsets inside this fixed 524×404 area.
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    tree_ = place(new FavouritesTree(client), 0, 0, 161, 161);
    appList_ = place(new AppListView(client), 168, 0, 353, 177);
    details_ = place(new DetailsPanel(client), 168, 184, 353, 201);
    device_ = place(new DevicePanel(client), 0, 168, 233, 217);
    // The strip takes the last 17 pixels of the client area, below the device and details panels,
    // which both end at y=385.
    statusStrip_ = place(new QStatusBar(client), 0, kClientHeight - 17, kClientWidth, 17);
    statusStrip_->setSizeGripEnabled(false);
    tree_->setAccessibleName(QStringLiteral("お気に入り"));
    appList_->setAccessibleName(QStringLiteral("アプリの一覧"));
    device_->freeSpaceLabel()->setAccessibleName(QStringLiteral("P/ECEの空き容量"));
    // The device panel's free-space label is moved into the strip. It and the check-status label
    // share the strip equally, since each has stretch 1.
    statusStrip_->addWidget(device_->freeSpaceLabel(), 1);
    statusStrip_->addWidget(details_->checkStatus(), 1);
    appListMenu_ = new AppListMenu(this);
    clockSetter_ = new ClockSetter(this);

    connect(tree_, &FavouritesTree::nodeChosen, this, &MainWindow::showList);
    // Both a click and a change of the current item show details, so moving through the list with
    // the keyboard also updates the panel.
    connect(appList_, &AppListView::appClicked, this, &MainWindow::showAppDetails);
    connect(appList_, &AppListView::currentAppChanged, this, &MainWindow::showAppDetails);
    connect(appList_, &AppListView::menuWanted, this, &MainWindow::showAppListMenu);
    connect(appList_, &AppListView::filesDropped, this, &MainWindow::addDroppedFiles);
    connect(details_, &DetailsPanel::sendClicked, this, &MainWindow::sendSelectedApp);
    connect(details_, &DetailsPanel::uninstallClicked, this, &MainWindow::uninstallSelectedApp);
    connect(details_, &DetailsPanel::readmeClicked, this, &MainWindow::openSelectedReadme);
    connect(details_, &DetailsPanel::tabChanged, this, &MainWindow::showSelectedAppTab);
    // The pop-up menu's actions act on whichever app is selected at the moment they are triggered.
    connect(appListMenu_->openFolderAction(), &QAction::triggered, this, &MainWindow::openSelectedAppFolder);
    connect(appListMenu_->fileIntoFavouriteAction(), &QAction::triggered, this,
            &MainWindow::fileSelectedAppIntoFavourite);
    connect(appListMenu_->removeFromFavouriteAction(), &QAction::triggered, this,
            &MainWindow::removeSelectedAppFromFavourite);
    buildMenus();
    // Pins the window to its content's size once the menu bar has been added.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    menus_.file = bar->addMenu(QStringLiteral("ファイル"));
    menus_.addApps = menus_.file->addAction(QStringLiteral("アプリの追加"));
    menus_.file->addSeparator();
    menus_.exit = menus_.file->addAction(QStringLiteral("終了"));
    menus_.exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    menus_.tools = bar->addMenu(QStringLiteral("ツール"));
    menus_.backup = menus_.tools->addAction(QStringLiteral("全ファイル転送"));
    menus_.setClock = menus_.tools->addAction(QStringLiteral("時刻設定"));
    menus_.openBaseDir = menus_.tools->addAction(QStringLiteral("基準ディレクトリを開く"));

    menus_.settings = bar->addMenu(QStringLiteral("設定"));
    menus_.editFavourites = menus_.settings->addAction(QStringLiteral("お気に入りの編集"));
    menus_.editSettings = menus_.settings->addAction(QStringLiteral("環境設定"));

    connect(menus_.addApps, &QAction::triggered, this, &MainWindow::addAppFromFile);
    // Exit calls close() rather than quitting the application, so closeEvent still saves the
    // placement and stops the clock setter.
    connect(menus_.exit, &QAction::triggered, this, &QWidget::close);
    connect(menus_.backup, &QAction::triggered, this, &MainWindow::backUpOrRestore);
    connect(menus_.setClock, &QAction::triggered, this, &MainWindow::setDeviceClock);
    connect(menus_.openBaseDir, &QAction::triggered, this, &MainWindow::openBaseDir);
    connect(menus_.editFavourites, &QAction::triggered, this, &MainWindow::editFavourites);
    connect(menus_.editSettings, &QAction::triggered, this, &MainWindow::editSettings);
}

void MainWindow::populate()
{
    ReadScope scope;  // the settings file is looked at once for all of start-up's reads
    rebuildTree();
    reloadLibrary();
    device_->refresh();
    // listShown_ is set directly rather than through showList, and the scan that follows adds the
    // apps that no favourite holds.
    tree_->selectNode(TreeNode::uncategorised());
    listShown_ = TreeNode::uncategorised();
    scanLibrary();
}

void MainWindow::setCaption(bool preRelease) { setWindowTitle(captionText(preRelease)); }

void MainWindow::reloadLibrary()
{
    // The library and the list rows are both cleared, then refilled only with the apps that
    // favourites hold. Callers that need the uncategorised apps as well follow this with
    // scanLibrary.
    library_.clear();
    appList_->apps().clear();
    loadFavouriteApps(library_, favourites_, reader_);
    appList_->viewport()->update();
    // Any selection from before the reload is gone, so the details and the send permission are
    // dropped with it.
    resetDetails();
}

void MainWindow::scanLibrary() { ::scanLibrary(library_, appList_->apps(), settings_.baseDir, reader_); }

void MainWindow::listFavourite(const QString& favourite)
{
    listFavouriteApps(appList_->apps(), library_, favourites_, favourite);
}

// Returns null when nothing is selected or when the selected key is not in the library.
const AppRecord* MainWindow::selectedApp() const { return library_.find(appList_->selectedKey()); }

void MainWindow::resetDetails()
{
    details_->reset();
    // Clearing sendableKey_ means Send does nothing until an app's details have been checked
    // again.
    sendableKey_.clear();
}

void MainWindow::showAppDetails(const QString& key)
{
    resetDetails();
    const AppRecord* app = library_.find(key);
    if (!app)
        return;
    // The checks use the device's connection state, BIOS version number and free bytes as they
    // stand now. A later change on the device only shows once details are recomputed.
    const AppDetails details =
        describeApp(*app, {device_->connected(), device_->biosVersion().number, device_->listing().freeBytes});
    details_->showApp(details, app->icon.image());
    // The key is recorded only when the send check passes; sendSelectedApp compares the current
    // selection against it.
    if (details.send.canSend)
        sendableKey_ = app->key;
}

void MainWindow::showSelectedAppTab(int tab)
{
    const AppRecord* app = selectedApp();
    // The comment tab shows the app's comment. With no app selected, the text is left as the last
    // reset left it.
    if (tab == DetailsPanel::CommentTab) {
        if (app)
            details_->showText(app->info().comment);
        return;
    }
    int count = 0;
    // Any other tab lists the app's file set, or clears the text when no app is selected.
    details_->showText(app ? fileSetText(*app, count) : QString());
}

void MainWindow::openSelectedReadme()
{
    if (const AppRecord* app = selectedApp())
        shellOpen(app->info().readme, this);  // a readme that is a program, or gone, is not opened
}

void MainWindow::rebuildTree() { tree_->rebuild(favourites_.names()); }

void MainWindow::showList(const TreeNode& node)
{
    TreeNode shown = node;
    if (node.kind == TreeNode::Uncategorised) {
        // The uncategorised list is rebuilt only when arriving from another node; choosing it
        // again while it is shown keeps the list as it is.
        if (listShown_.kind != TreeNode::Uncategorised) {
            reloadLibrary();
            scanLibrary();
        }
    } else if (node.kind == TreeNode::Root) {
        // The root node changes nothing, because listShown_ keeps its previous value.
        shown = listShown_;
    } else {
        // A favourite is read afresh even when it is the one shown.
        appList_->apps().clear();
        appList_->setFlow(QListView::LeftToRight);
        resetDetails();
        listFavourite(node.favourite);
    }
    // For every node kind, uninstall is enabled only while the list has rows.
    details_->setUninstallEnabled(appList_->apps().rowCount() > 0);
    listShown_ = shown;
}

void MainWindow::showAppListMenu(const QPoint& globalPos)
{
    // The menu's items depend on whether the uncategorised list is shown and whether it has any
    // rows.
    appListMenu_->prepare(listShown_.kind == TreeNode::Uncategorised, appList_->apps().rowCount() > 0);
    if (!globalPos.isNull())
        appListMenu_->popup(globalPos);
}

void MainWindow::openSelectedAppFolder()
{
    if (appList_->apps().rowCount() == 0)
        return;
    if (const AppRecord* app = selectedApp())
        shellOpen(splitPath(app->installFile)[0], this);
}

void MainWindow::fileSelectedAppIntoFavourite()
{
    if (appList_->apps().rowCount() == 0)
        return;
    const AppRecord* app = selectedApp();
    if (!app)
        return;
    // The path is kept by value, so the record pointer is not used after the dialog and the
    // library reload.
    const QString installFile = app->installFile;
    FavouriteChooser chooser(favourites_.names(), listShown_.favourite, this);
    uiServices().execDialog(chooser);
    // If the chooser is cancelled or returns an empty name, nothing is filed.
    if (!chooser.chosen() || chooser.chosen()->isEmpty())
        return;
    favourites_.addApp(*chooser.chosen(), installFile);
    // The library is rebuilt and rescanned so that the app now counts as filed, although
    // listShown_ is left unchanged.
    reloadLibrary();
    scanLibrary();
}

void MainWindow::removeSelectedAppFromFavourite()
{
    // Acts only while a favourite's list is shown.
    if (listShown_.kind != TreeNode::Favourite)
        return;
    const QString favourite = listShown_.favourite;
    const AppRecord* app = selectedApp();
    const QString installFile = app ? app->installFile : QString();
    // The question is asked even when no app is selected; answering Yes then only reloads and
    // re-lists.
    if (showMessage(QStringLiteral("お気に入りから削除しますか？\r\n（ファイル自体は削除されません）"), MsgIcon::Question,
               MsgButtons::YesNo, 2, this) != MsgAnswer::Yes)
        return;
    if (app)
        favourites_.removeApp(favourite, installFile);
    reloadLibrary();
    showFavourite(favourite);
}

void MainWindow::editFavourites()
{
    FavouritesEditor editor(favourites_, this);
    uiServices().execDialog(editor);
    rebuildTree();
    favouritesEdited(editor.renamed());
}

void MainWindow::favouritesEdited(const QHash<QString, QString>& renamed)
{
    // When no favourite is shown, the rebuilt tree only has its selection restored to the shown
    // node.
    if (listShown_.kind != TreeNode::Favourite) {
        tree_->selectNode(listShown_);
        return;
    }
    // For example, if "Games" was renamed "Puzzles", renamed maps Games to Puzzles and current
    // becomes "Puzzles". A favourite that wasn't renamed maps to itself through the default value.
    const QString current = renamed.value(listShown_.favourite, listShown_.favourite);
    if (!favourites_.names().contains(current)) {
        // The favourite shown is gone: show what no favourite holds.
        tree_->selectNode(TreeNode::uncategorised());
        showUncategorised();
        return;
    }
    tree_->selectNode(TreeNode::favouriteNamed(current));
    // The list is re-read only when the name changed; the contents already shown stay otherwise.
    if (current != listShown_.favourite)
        showFavourite(current);
}

void MainWindow::sendSelectedApp()
{
    // Only the app whose checks passed, and only while it is the one selected.
    const AppRecord* app = selectedApp();
    if (!app || sendableKey_.isEmpty() || app->key != sendableKey_)
        return;
    // After sending, the device panel is refreshed so that its listing and free space reflect the
    // new files.
    sendToDevice(DeviceLink(), fileSetPaths(*app), this);
    device_->refresh();
}

void MainWindow::uninstallSelectedApp()
{
    if (showTitledMessage(QStringLiteral("選択したアプリに関するファイルをP/ECEから削除します\r\nよろしいですか？"),
                     QStringLiteral("簡易アンインストール"), MsgIcon::Question, MsgButtons::YesNo, 2,
                     this) != MsgAnswer::Yes)
        return;
    // No app selected: nothing to remove.
    const AppRecord* app = selectedApp();
    for (const QString& path : app ? fileSetPaths(*app) : QStringList()) {
        // Each file is deleted on the device by the lower-cased file-name part of its path. A
        // result above 1000 is reported as a device error, one message per failing file, and the
        // loop goes on to the next file.
        int result = DeviceLink().deleteFile(splitPath(path)[1].toLower());
        if (result > 1000)
            showMessage(deviceErrorText(result), MsgIcon::Critical);
    }
    device_->refresh();
}

// Passes on the device's result from setting the clock.
int MainWindow::setDeviceClock() { return clockSetter_->setAtNextMinute(); }

void MainWindow::backUpOrRestore()
{
    BackupDialog dialog(settings_, this);
    uiServices().execDialog(dialog);
    // The device panel is refreshed only when the dialog reports a restore.
    if (dialog.restored())
        device_->refresh();
}

void MainWindow::openBaseDir() { shellOpen(settings_.baseDir, this); }

void MainWindow::editSettings()
{
    SettingsDialog dialog(settings_, this);
    uiServices().execDialog(dialog);
    if (!dialog.confirmed())
        return;
    // Everything that came from the old folders is read again from the new ones.
    settings_ = *dialog.confirmed();
    settings_.defaultIconPath = defaultIconPathFor(settings_.pieceDir);
    reader_ = AppReader(settings_.defaultIconPath);
    rebuildTree();
    tree_->selectNode(TreeNode::uncategorised());
    listShown_ = TreeNode::uncategorised();
    reloadLibrary();
    scanLibrary();
    details_->setUninstallEnabled(appList_->apps().rowCount() > 0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The placement is saved under the WINDOW section and the clock setter is stopped before the
    // close is accepted, which always happens.
    saveWindowPlacement(this, settings_.iniPath, QStringLiteral("WINDOW"));
    clockSetter_->stop();
    event->accept();
}

namespace {

const QString kNotAnApp = QStringLiteral("P/ECEアプリ以外は登録出来ません");

// Maps an unpack error to its message. Errors about a particular entry append result.detail, the
// others append the archive path, and TooManyEntries and TooLarge share one text.
QString unpackFailureText(const UnpackResult& result, const QString& archive)
{
    switch (result.error) {
    case UnpackError::None: return {};
    case UnpackError::NotAnArchive: return QStringLiteral("このファイルは書庫ではありません");
    case UnpackError::Damaged:
        return QStringLiteral("書庫が壊れているため展開できませんでした\r\n") + archive;
    case UnpackError::UnsafeName:
        return QStringLiteral("展開先の外を指す名前があるため、この書庫は展開しません\r\n") + result.detail;
    case UnpackError::LinkOrSpecial:
        return QStringLiteral("リンクや特殊なファイルがあるため、この書庫は展開しません\r\n") + result.detail;
    case UnpackError::TooManyEntries:
    case UnpackError::TooLarge:
        return QStringLiteral("展開すると大きすぎるため、この書庫は展開しません\r\n") + archive;
    case UnpackError::WriteFailed:
        return QStringLiteral("展開したファイルを書き込めませんでした\r\n") + result.detail;
    }
    // Reached only for values outside the listed enumerators.
    return {};
}

}  // namespace

void MainWindow::addAppFromFile()
{
    const QString path = pickFile(intakeFilter(), PickMode::Open, QString(), nullptr);
    if (!path.isEmpty())
        addApp(path);
}

void MainWindow::addDroppedFiles(const QStringList& paths)
{
    // The window is activated first, so any message that follows appears over it after a drop from
    // another program.
    activateWindow();
    if (paths.isEmpty())
        return;
    // Only the first file of a drop is taken.
    if (intakeKindOf(paths.first()) == IntakeKind::Other) {
        showMessage(kNotAnApp, MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return;
    }
    addApp(paths.first());
}

QString MainWindow::unpackArchive(const QString& path, QString& appFolder)
{
    // The kind comes from the upper-cased extension, so "zip" and "ZIP" are treated alike.
    const QString kind = extensionOf(path).toUpper();
    const bool lzh = archives::readsFormat(ArchiveFormat::Lzh);
    const bool zip = archives::readsFormat(ArchiveFormat::Zip);
    // An LZH or ZIP file needs its own reader; an EXE is tried with whichever readers are
    // available.
    if (kind == QLatin1String("LZH") && !lzh) {
        showMessage(QStringLiteral("UNLHA32.DLLが見つからない為、書庫操作は出来ません"), MsgIcon::Critical, MsgButtons::Ok, 1,
                    this);
        return {};
    }
    if (kind == QLatin1String("ZIP") && !zip) {
        showMessage(QStringLiteral("UNZIP32.DLLが見つからない為、書庫操作は出来ません"), MsgIcon::Critical, MsgButtons::Ok, 1,
                    this);
        return {};
    }
    // The check starts as "no archive", with the app folder derived from the path and the base
    // directory.
    ArchiveCheck check{kNoArchive, appFolderFor(path, settings_.baseDir), {}};
    runBusy(this, QStringLiteral("書庫を展開しています"), [&](const ProgressReport& report) {
        // An EXE is tried as LZH first and as ZIP only if that found no archive. For example, with
        // both readers present, setup.exe gets the LZH check, and the ZIP check runs only if the
        // result is still kNoArchive.
        if (kind == QLatin1String("LZH") || (kind == QLatin1String("EXE") && lzh))
            check = checkArchive(path, ArchiveFormat::Lzh, settings_.baseDir, unpackLimits_, report);
        if (kind == QLatin1String("ZIP") || (kind == QLatin1String("EXE") && zip && check.result == kNoArchive))
            check = checkArchive(path, ArchiveFormat::Zip, settings_.baseDir, unpackLimits_, report);
    });
    // The out-parameter is filled before any failure is checked.
    appFolder = check.appFolder;
    // Otherwise, result is the app file's path within appFolder, which is appended below.
    if (check.result == kNoArchive) {
        showMessage(QStringLiteral("このファイルは書庫ではありません"), MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return {};
    }
    if (check.result == kNoAppFile) {
        showMessage(QStringLiteral("この書庫にはP/ECEアプリは含まれていません"), MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return {};
    }
    if (!check.unpack.ok()) {
        showMessage(unpackFailureText(check.unpack, path), MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return {};
    }
    return appFolder + nativeSeparators(check.result);
}

void MainWindow::addApp(const QString& path)
{
    const IntakeKind kind = intakeKindOf(path);
    if (kind == IntakeKind::Other) {
        showMessage(kNotAnApp, MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return;
    }
    QString installFile = path;
    QString appFolder;
    // An archive is unpacked first, and the app it contains becomes the install file.
    if (kind == IntakeKind::Archive) {
        const QString unpacked = unpackArchive(path, appFolder);
        if (unpacked.isEmpty())
            return;
        // A shipped info file or list is filed as it came; an image gets an info file.
        installFile = installFileKindOf(unpacked) == InstallFileKind::Image ? writeInfoFile(unpacked) : unpacked;
    }
    // Duplicates are found by app key before the chooser is shown; an unpacked archive's files
    // stay on disk in that case.
    if (library_.contains(AppReader::appKeyOf(installFile))) {
        showMessage(QStringLiteral("既に登録されています"), MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        return;
    }
    FavouriteChooser chooser(favourites_.names(), listShown_.favourite, this);
    uiServices().execDialog(chooser);
    if (!chooser.chosen() || chooser.chosen()->isEmpty()) {
        // An archive that was unpacked but not filed is left in place, and the message tells the
        // user where it is.
        if (kind == IntakeKind::Archive)
            showMessage(QStringLiteral("お気に入りには登録されませんでした\r\nなおアプリは以下の場所に展開されました\r\n") +
                            appFolder,
                        MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        return;
    }
    const QString favourite = *chooser.chosen();
    favourites_.addApp(favourite, installFile);
    reloadLibrary();
    scanLibrary();
    // The new favourite is selected in the tree and its list is shown.
    tree_->selectNode(TreeNode::favouriteNamed(favourite));
    showFavourite(favourite);
}
