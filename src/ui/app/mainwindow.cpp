#include "ui/app/mainwindow.h"

#include "common/ini.h"
#include "common/nocasekey.h"
#include "common/paths.h"
#include "common/programversion.h"
#include "common/readscope.h"
#include "common/replacefile.h"
#include "common/search.h"
#include "common/settingkeys.h"
#include "common/texts.h"
#include "device/bridgestarter.h"
#include "device/devicemodel.h"
#include "device/devicename.h"
#include "device/deviceops.h"
#include "device/localsession.h"
#include "device/sendcheck.h"
#include "favorites/carryover.h"
#include "favorites/favouriteapps.h"
#include "favorites/favouritenames.h"
#include "intake/appintake.h"
#include "library/appfiles.h"
#include "library/applistmodel.h"
#include "library/appsearch.h"
#include "library/details.h"
#include "library/fileset.h"
#include "library/libraryscan.h"
#include "transfer/appcheck.h"
#include "transfer/appsend.h"
#include "ui/app/helpwindows.h"
#include "ui/app/settingsdialog.h"
#include "ui/app/windowaccessible.h"
#include "ui/app/windowpos.h"
#include "ui/backup/backupdialog.h"
#include "ui/common/busywork.h"
#include "ui/common/formlayout.h"
#include "ui/common/pickers.h"
#include "ui/common/place.h"
#include "ui/common/progressview.h"
#include "ui/common/shellopen.h"
#include "ui/common/splithandle.h"
#include "ui/common/uiservices.h"
#include "ui/device/clocksetter.h"
#include "ui/device/devicepanel.h"
#include "ui/device/devicereport.h"
#include "ui/device/devicework.h"
#include "ui/favorites/applistmenu.h"
#include "ui/favorites/favouritechooser.h"
#include "ui/favorites/favouriteseditor.h"
#include "ui/favorites/favouritestree.h"
#include "ui/intake/intakereport.h"
#include "ui/library/appfilter.h"
#include "ui/library/applistview.h"
#include "ui/library/detailspanel.h"

#include <QActionGroup>
#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <utility>

MainWindow::MainWindow(const Settings& settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      favourites_(settings.iniPath),
      reader_(settings.defaultIconPath),
      listShown_(TreeNode::uncategorised())
{
    exposeWindowPopups();
    auto* client = new QWidget(this);
    auto* form = new FormLayout(client, QSize(kClientWidth, kClientHeight));
    setCentralWidget(client);

    // Drawn at the size the window opens at; room it gains goes a third to the
    // left column and two thirds to the right, half to the top row and half to
    // the bottom one.
    // The dividers between the columns and between the rows move from there
    // as the user drags them; the panes to their left and above follow them.
    constexpr qreal kLeft = 1.0 / 3, kRight = 1 - kLeft, kTop = 0.5, kBottom = 1 - kTop;
    constexpr Follow kTopLeft{0, 0, 1, 1}, kTopRight{1, 0, -1, 1}, kBottomLeft{0, 1, 1, -1}, kBottomRight{1, 1, -1, -1};
    tree_ = form->place(new FavouritesTree(client), {0, 0, 161, 161}, {0, 0, kLeft, kTop}, kTopLeft);
    // The search above the app list, as tall as the style draws a field; the list takes the rest.
    searchField_ = new QLineEdit(client);
    const int searchHeight = searchField_->sizeHint().height();
    constexpr int kGap = 4;
    form->place(searchField_, {168, 0, 353, searchHeight}, {kLeft, 0, kRight, 0}, {1, 0, -1, 0});
    appList_ = form->place(new AppListView(client), {168, searchHeight + kGap, 353, 177 - searchHeight - kGap},
                           {kLeft, 0, kRight, kTop}, kTopRight);
    details_ = form->place(new DetailsPanel(client), {168, 184, 353, 201}, {kLeft, kTop, kRight, kBottom},
                           kBottomRight);
    deviceModel_ = new DeviceModel(this);
    useDeviceLibrary();
    device_ = form->place(new DevicePanel(deviceModel_, client), {0, 168, 233, 217}, {0, kTop, kLeft, kBottom},
                          kBottomLeft);
    // The least each pane keeps: its buttons clear of each other, a few rows and columns in each list.
    tree_->setMinimumSize(90, 80);
    appList_->setMinimumSize(120, 80);
    details_->setMinimumSize(233, 161);
    device_->setMinimumSize(213, 157);
    // Over the gaps between the panes, above the panels that reach into them.
    form->place(new SplitHandle(Qt::Horizontal, form, client), {161, 0, 7, 385}, {kLeft, 0, 0, 1}, {1, 0, 0, 0})
        ->raise();
    form->place(new SplitHandle(Qt::Vertical, form, client), {0, 161, 161, 7}, {0, kTop, kLeft, 0}, {0, 1, 1, 0})
        ->raise();
    form->place(new SplitHandle(Qt::Vertical, form, client), {168, 177, 353, 7}, {kLeft, kTop, kRight, 0},
                {1, 1, -1, 0})
        ->raise();
    form_ = form;
    statusStrip_ = form->place(new QStatusBar(client), {0, kClientHeight - 17, kClientWidth, 17}, {0, 1, 1, 0});
    statusStrip_->setSizeGripEnabled(false);
    tree_->setAccessibleName(QStringLiteral("お気に入り"));
    appList_->setAccessibleName(QStringLiteral("アプリの一覧"));
    statusStrip_->addWidget(device_->freeSpaceLabel(), 1);
    statusStrip_->addWidget(device_->usageBar());
    statusStrip_->addWidget(device_->fileCountLabel());
    statusStrip_->addWidget(details_->checkStatus(), 1);
    appListMenu_ = new AppListMenu(this);
    clockSetter_ = new ClockSetter(this, deviceModel_);
    statusStrip_->addPermanentWidget(clockSetter_->statusWidget());
    // A text, a width or a part shown anew lays the bar out again.
    statusStrip_->installEventFilter(this);
    connect(deviceModel_, &DeviceModel::changed, this, &MainWindow::deviceChanged);
    connect(deviceModel_, &DeviceModel::changed, this, &MainWindow::fitStatusStrip);
    // One device operation at a time: while one runs (the clock's wait leaves
    // the window usable) the other device commands wait; 時刻設定 stays, to ask.
    connect(deviceModel_, &DeviceModel::busyChanged, this, [this](bool busy) {
        device_->setEnabled(!busy);
        menus_.backup->setEnabled(!busy);
        menus_.refreshDevice->setEnabled(!busy);
        menus_.sendFiles->setEnabled(!busy);
        if (busy)
            details_->sendButton()->setEnabled(false);
        offerUninstall();
    });
    // A window asked to close during a run closes once the run has stopped.
    connect(deviceModel_, &DeviceModel::changed, this, [this] {
        if (closeWanted_ && !deviceModel_->currentRun())
            QTimer::singleShot(0, this, &MainWindow::closeAfterRun);
    });

    connect(tree_, &FavouritesTree::nodeChosen, this, &MainWindow::showList);
    connect(appList_, &AppListView::appClicked, this, &MainWindow::showAppDetails);
    connect(appList_, &AppListView::selectedAppChanged, this, &MainWindow::showAppDetails);
    connect(appList_, &AppListView::menuWanted, this, &MainWindow::showAppListMenu);
    connect(appList_, &AppListView::filesDropped, this, &MainWindow::addDroppedFiles);
    connect(details_, &DetailsPanel::sendClicked, this, &MainWindow::sendSelectedApp);
    connect(details_, &DetailsPanel::uninstallClicked, this, &MainWindow::uninstallSelectedApp);
    connect(details_, &DetailsPanel::readmeClicked, this, &MainWindow::openSelectedReadme);
    connect(details_, &DetailsPanel::tabChanged, this, &MainWindow::showSelectedAppTab);
    connect(appListMenu_->openFolderAction(), &QAction::triggered, this, &MainWindow::openSelectedAppFolder);
    connect(appListMenu_->fileIntoFavouriteAction(), &QAction::triggered, this,
            &MainWindow::fileSelectedAppIntoFavourite);
    connect(appListMenu_->removeFromFavouriteAction(), &QAction::triggered, this,
            &MainWindow::removeSelectedAppFromFavourite);
    connect(appListMenu_->sendAction(), &QAction::triggered, this, &MainWindow::sendSelectedApp);
    buildMenus();
    buildSearch();
    trackNormalFrame(this);
}

void MainWindow::buildSearch()
{
    searchField_->setPlaceholderText(QStringLiteral("アプリを検索 (Ctrl+F)"));
    searchField_->setAccessibleName(QStringLiteral("アプリを検索"));
    // A paste of a whole file would be folded on every key for nothing.
    searchField_->setMaxLength(static_cast<int>(kLongestSearch));
    searchField_->installEventFilter(this);
    // Tab goes from the tree to the search and on to the list it filters.
    setTabOrder(tree_, searchField_);
    setTabOrder(searchField_, appList_);
    shownCount_ = new QLabel(this);
    shownCount_->hide();
    statusStrip_->addPermanentWidget(shownCount_);
    connect(menus_.findApp, &QAction::triggered, this, [this] {
        searchField_->setFocus(Qt::ShortcutFocusReason);
        searchField_->selectAll();
    });
    appList_->apps().setSizeLookup([this](const QString& key) -> qint64 {
        const AppRecord* app = library_.find(key);
        return app ? readAppFileSet(*app, settings_.baseDir).bytes() : -1;
    });
    appList_->apps().setMakerLookup([this](const QString& key) {
        const AppRecord* app = library_.find(key);
        return app ? app->info().author : QString();
    });
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button's icon is loaded with the first search, not at start-up.
        if (!text.isEmpty() && !searchField_->isClearButtonEnabled()) {
            searchField_->setClearButtonEnabled(true);
            for (QAbstractButton* clear : searchField_->findChildren<QAbstractButton*>())
                clear->setAccessibleName(QStringLiteral("検索をクリア"));
        }
        // The search spans the whole library: the apps filed elsewhere join the list while it is typed.
        appList_->filter().setSearch(text);
        if (!searching())
            appList_->apps().hideElsewhere();
        else if (!appList_->apps().placesShown())
            showAppsElsewhere();
        showShownCount();
    });
    connect(&appList_->filter(), &QAbstractItemModel::modelReset, this, &MainWindow::showShownCount);
    connect(&appList_->filter(), &QAbstractItemModel::layoutChanged, this, &MainWindow::showShownCount);
    connect(&appList_->filter(), &QAbstractItemModel::rowsInserted, this, &MainWindow::showShownCount);
    connect(&appList_->filter(), &QAbstractItemModel::rowsRemoved, this, &MainWindow::showShownCount);
}

void MainWindow::setAppOrder(AppOrder order)
{
    const auto at = static_cast<qsizetype>(order);
    if (at < 0 || at >= menus_.orders.size())
        return;
    menus_.orders[at]->setChecked(true);
    // By size, the first time, reads every listed app's files.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    appList_->filter().setOrder(order);
    QApplication::restoreOverrideCursor();
    if (appList_->currentIndex().isValid())
        appList_->scrollTo(appList_->currentIndex());
}

void MainWindow::fitStatusStrip()
{
    if (!device_ || !details_)
        return;
    // As the bar lays them out: a gap between two parts, a little at each end.
    const int gap = std::max(6, statusStrip_->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    const auto need = [gap](const QWidget* w) {
        return std::clamp(w->sizeHint().width(), w->minimumWidth(), w->maximumWidth()) + gap;
    };
    int used = 2 * gap + need(device_->freeSpaceLabel());
    for (const QWidget* always : {clockSetter_->statusWidget(), static_cast<QWidget*>(shownCount_)})
        if (always && !always->isHidden())
            used += need(always);
    // Whether there is room for a part; one that shows takes it from the next.
    const auto room = [&](const QWidget* w, bool shows) {
        const bool fits = used + need(w) <= statusStrip_->width();
        if (fits && shows)
            used += need(w);
        return fits;
    };
    QLabel* check = details_->checkStatus();
    const DeviceSnapshot& device = deviceModel_->snapshot();
    const bool checkShown = room(check, !check->text().isEmpty()) && !check->text().isEmpty();
    const bool usageRoom = room(device_->usageBar(), device.totalSectors() > 0);
    const bool countRoom = room(device_->fileCountLabel(), device.listed());
    if (check->isHidden() == checkShown)
        check->setVisible(checkShown);
    device_->setStatusRoom(usageRoom, countRoom);
}

void MainWindow::showShownCount()
{
    const bool filtering = searching();
    shownCount_->setVisible(filtering);
    if (filtering)
        shownCount_->setText(
            QStringLiteral("%1 / %2 件を表示").arg(appList_->shownCount()).arg(appList_->apps().rowCount()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == statusStrip_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        fitStatusStrip();
    // Esc in the search field clears it, and the whole list shows again.
    if (watched == searchField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !searchField_->text().isEmpty()) {
        searchField_->clear();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Access keys on the menu bar: Alt+F, Alt+T, Alt+S.
    menus_.file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    menus_.addApps = menus_.file->addAction(QStringLiteral("アプリの追加"));
    menus_.reload = menus_.file->addAction(QStringLiteral("ライブラリを再読み込み"));
    menus_.reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    menus_.file->addSeparator();
    menus_.exit = menus_.file->addAction(QStringLiteral("終了"));
    menus_.exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    menus_.view = bar->addMenu(QStringLiteral("表示(&V)"));
    menus_.findApp = menus_.view->addAction(QStringLiteral("アプリを検索"));
    menus_.findApp->setShortcut(QKeySequence::Find);
    menus_.order = menus_.view->addMenu(QStringLiteral("並べ替え"));
    auto* orders = new QActionGroup(this);
    for (const QString& text : {QStringLiteral("見つけた順"), QStringLiteral("タイトル順"), QStringLiteral("ファイル名順"),
                                QStringLiteral("サイズ順")}) {
        QAction* order = menus_.order->addAction(text);
        order->setCheckable(true);
        orders->addAction(order);
        const auto value = static_cast<AppOrder>(menus_.orders.size());
        connect(order, &QAction::triggered, this, [this, value] { setAppOrder(value); });
        menus_.orders << order;
    }
    menus_.orders.front()->setChecked(true);
    menus_.view->addSeparator();
    // The key the device panel's ←更新 answers to, shown beside its command.
    menus_.refreshDevice = menus_.view->addAction(QStringLiteral("P/ECEの一覧を更新"));
    menus_.refreshDevice->setShortcut(QKeySequence(Qt::Key_F5));

    menus_.tools = bar->addMenu(QStringLiteral("ツール(&T)"));
    menus_.backup = menus_.tools->addAction(QStringLiteral("全ファイル転送"));
    menus_.setClock = menus_.tools->addAction(QStringLiteral("時刻設定"));
    menus_.openBaseDir = menus_.tools->addAction(QStringLiteral("基準ディレクトリを開く"));
    menus_.tools->addSeparator();
    // Both directions from the keyboard, beside dropping and dragging.
    menus_.sendFiles = menus_.tools->addAction(QStringLiteral("ファイルをP/ECEへ送る..."));
    menus_.copyToPc = menus_.tools->addAction(QStringLiteral("PCへコピー..."));

    menus_.settings = bar->addMenu(QStringLiteral("設定(&S)"));
    menus_.editFavourites = menus_.settings->addAction(QStringLiteral("お気に入りの編集"));
    menus_.editSettings = menus_.settings->addAction(QStringLiteral("環境設定"));
    menus_.settings->addSeparator();
    menus_.carryOver = menus_.settings->addAction(QStringLiteral("以前の場所から移す..."));
    connect(menus_.carryOver, &QAction::triggered, this, [this] { offerCarryOver(true); });

    menus_.help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    menus_.usage = menus_.help->addAction(QStringLiteral("使い方"));
    menus_.usage->setShortcut(QKeySequence(Qt::Key_F1));
    menus_.about = menus_.help->addAction(QStringLiteral("バージョン情報"));
    connect(menus_.usage, &QAction::triggered, this, &MainWindow::showUsage);
    connect(menus_.about, &QAction::triggered, this, &MainWindow::showAbout);

    connect(menus_.addApps, &QAction::triggered, this, &MainWindow::addAppFromFile);
    connect(menus_.reload, &QAction::triggered, this, &MainWindow::reloadAll);
    connect(menus_.exit, &QAction::triggered, this, &QWidget::close);
    connect(menus_.backup, &QAction::triggered, this, &MainWindow::backUpOrRestore);
    connect(menus_.setClock, &QAction::triggered, this, &MainWindow::setDeviceClock);
    connect(menus_.openBaseDir, &QAction::triggered, this, &MainWindow::openBaseDir);
    connect(menus_.refreshDevice, &QAction::triggered, device_, &DevicePanel::refresh);
    connect(menus_.sendFiles, &QAction::triggered, this, [this] {
        const QStringList paths = pickFiles(QStringLiteral("すべてのファイル|*"), this);
        if (!paths.isEmpty())
            device_->sendFiles(paths, false);
    });
    connect(menus_.copyToPc, &QAction::triggered, device_, &DevicePanel::copySelectedToPc);
    // PCへコピー... acts on the files chosen in the device list.
    connect(menus_.tools, &QMenu::aboutToShow, this, [this] {
        menus_.copyToPc->setEnabled(!device_->deviceFileList()->selectedItems().isEmpty());
    });
    connect(menus_.editFavourites, &QAction::triggered, this, &MainWindow::editFavourites);
    connect(menus_.editSettings, &QAction::triggered, this, &MainWindow::editSettings);
}

void MainWindow::populate()
{
    ReadScope scope;  // the settings file is looked at once for all of start-up's reads
    rebuildTree();
    watchSettings();
    reloadLibrary();
    deviceModel_->refresh();
    deviceModel_->watchPlugs(localSocketPlugs());
    tree_->selectNode(TreeNode::uncategorised());
    listShown_ = TreeNode::uncategorised();
    scanLibrary();
}

void MainWindow::setCaption(bool preRelease) { setWindowTitle(captionText(preRelease)); }

namespace {

const QString& kPlacementSection = settingkeys::kWindowSection;
// Beside the placement's own keys.
const QString kSplitXKey = QStringLiteral("SPLITX");
const QString kSplitYKey = QStringLiteral("SPLITY");
const QString kOrderKey = QStringLiteral("ORDER");
const QString kDeviceSortKey = QStringLiteral("DEVICESORT");
const QString kDeviceOrderKey = QStringLiteral("DEVICEORDER");

// A whole number the settings file keeps, or def when it is missing or not one.
int readNumber(const QString& key, int def, const QString& file)
{
    bool ok = false;
    const int value = readIni(kPlacementSection, key, QString(), file).trimmed().toInt(&ok);
    return ok ? value : def;
}

}  // namespace

void MainWindow::restorePlacement()
{
    const QString& file = settings_.iniPath;
    restoreWindowPlacement(this, file, kPlacementSection);
    // Far beyond any screen, and within what the panes can take when the form is laid out.
    constexpr int kFar = 100'000;
    form_->setSplit({std::clamp(readNumber(kSplitXKey, 0, file), -kFar, kFar),
                     std::clamp(readNumber(kSplitYKey, 0, file), -kFar, kFar)});
    setAppOrder(static_cast<AppOrder>(std::clamp(readNumber(kOrderKey, 0, file), 0, int(menus_.orders.size()) - 1)));
    device_->setSort(readNumber(kDeviceSortKey, -1, file),
                     readNumber(kDeviceOrderKey, 0, file) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool MainWindow::savePlacement()
{
    const QPoint split = form_->heldSplit(centralWidget()->size());
    return saveWindowPlacement(
        this, settings_.iniPath, kPlacementSection,
        {{kSplitXKey, QString::number(split.x())},
         {kSplitYKey, QString::number(split.y())},
         {kOrderKey, QString::number(static_cast<int>(appList_->filter().order()))},
         {kDeviceSortKey, QString::number(device_->sortColumn())},
         {kDeviceOrderKey, device_->sortOrder() == Qt::DescendingOrder ? QStringLiteral("1") : QStringLiteral("0")}});
}

void MainWindow::reloadLibrary()
{
    uncategorisedOrder_.clear();
    libraryScanned_ = false;
    library_.clear();
    appList_->apps().clear();
    favouritesMissed_ = loadFavouriteApps(library_, favourites_, reader_);
    appList_->viewport()->update();
    resetDetails();
}

void MainWindow::scanLibrary()
{
    AppListModel& apps = appList_->apps();
    apps.hideElsewhere();
    const int before = apps.rowCount();
    ::scanLibrary(library_, apps, settings_.baseDir, reader_);
    // What a scan lists is what no favourite holds, in the order it was found.
    for (int row = before; row < apps.rowCount(); ++row)
        uncategorisedOrder_ << apps.keyAt(row);
    libraryScanned_ = true;
    markAppsOnDevice();
    searchAgain();
}

void MainWindow::listFavourite(const QString& favourite)
{
    listFavouriteApps(appList_->apps(), library_, favourites_, favourite);
    markAppsOnDevice();
    searchAgain();
}

bool MainWindow::searching() const { return appList_->filter().searching(); }

void MainWindow::searchAgain()
{
    if (searching())
        showAppsElsewhere();
}

void MainWindow::showAppsElsewhere()
{
    if (!libraryScanned_) {
        // A favourite shown since the library was read: the uncategorised apps are looked for now.
        AppListModel found;
        ::scanLibrary(library_, found, settings_.baseDir, reader_);
        uncategorisedOrder_ << found.keys();
        libraryScanned_ = true;
    }
    const QString uncategorised = QStringLiteral("未分類");
    // An app filed in several places is one hit that names them all.
    std::vector<AppListModel::Elsewhere> apps;
    QHash<PathKey, size_t> hitOf;
    placesElsewhere_.clear();
    const auto add = [&](const QString& key, const TreeNode& place, const QString& placeText) {
        const AppRecord* record = library_.find(key);
        if (!record)
            return;
        const PathKey hitKey{record->key};
        QList<TreeNode>& places = placesElsewhere_[hitKey];
        if (places.contains(place))
            return;
        places << place;
        if (const auto hit = hitOf.constFind(hitKey); hit != hitOf.cend()) {
            apps[*hit].place += QStringLiteral("、") + placeText;
        } else {
            hitOf.insert(hitKey, apps.size());
            apps.push_back({record->key, listTitleOf(*record), record->icon, placeText});
        }
    };
    {
        ReadScope scope;  // one look at the settings file for every favourite
        for (const QString& name : favourites_.names())
            for (const QString& entry : favourites_.installFiles(name))
                add(AppReader::appKeyOf(entry), TreeNode::favouriteNamed(name), name);
    }
    for (const QString& key : uncategorisedOrder_)
        add(key, TreeNode::uncategorised(), uncategorised);
    appList_->apps().showElsewhere(
        apps, listShown_.kind == TreeNode::Favourite ? listShown_.favourite : uncategorised);
    markAppsOnDevice();
}

bool MainWindow::selectedElsewhere() const
{
    const QModelIndex selected = appList_->indexOfKey(appList_->selectedKey());
    return selected.isValid() && !selected.data(AppListModel::ListedRole).toBool();
}

TreeNode MainWindow::selectedPlace() const
{
    if (!selectedElsewhere())
        return listShown_;
    return placesElsewhere_.value(PathKey{appList_->selectedKey()}).value(0, listShown_);
}

void MainWindow::markAppsOnDevice()
{
    const DeviceSnapshot& device = deviceModel_->snapshot();
    QStringList held;
    if (device.listed() && device.listing.listedCount() > 0) {
        for (const QString& key : appList_->apps().keys()) {
            const AppRecord* app = library_.find(key);
            // The names first: most apps are not on the device, and their files need no look.
            if (app && anyNameOnDevice(fileSetPaths(*app), device) &&
                appOnDevice(readAppFileSet(*app, settings_.baseDir), device) == OnDevice::All)
                held << key;
        }
    }
    appList_->apps().setMarked(held);
}

void MainWindow::deviceChanged()
{
    markAppsOnDevice();
    // The app shown is checked against the device as it is now.
    if (!appList_->selectedKey().isEmpty())
        showAppDetails(appList_->selectedKey());
}

const AppRecord* MainWindow::selectedApp() const { return library_.find(appList_->selectedKey()); }

void MainWindow::resetDetails()
{
    details_->reset();
    sendableKey_.clear();
}

void MainWindow::showAppDetails(const QString& key)
{
    resetDetails();
    const AppRecord* app = library_.find(key);
    if (!app)
        return;
    const AppFileSet files = readAppFileSet(*app, settings_.baseDir);
    const DeviceSnapshot& device = deviceModel_->snapshot();
    details_->showApp(describeApp(*app, files), app->icon.image());
    const SendCheck check = checkAppSend(files, app->info().bios, device);
    details_->showSendCheck(check);
    fitStatusStrip();  // a hidden check text tells no one of its change
    if (check.canSend)
        sendableKey_ = app->key;
}

void MainWindow::showSelectedAppTab(int tab)
{
    const AppRecord* app = selectedApp();
    if (tab == DetailsPanel::CommentTab) {
        if (app)
            details_->showText(app->info().comment);
        return;
    }
    int count = 0;
    details_->showText(app ? fileSetText(*app, count) : QString());
}

void MainWindow::openSelectedReadme()
{
    const AppRecord* app = selectedApp();
    if (!app)
        return;
    // Only a readme in the app's own folder: an info file must not open whatever it names.
    const QString readme = app->info().readme;
    const QString real = resolveCase(readme);
    if (!real.isEmpty() && !liesWithin(real, dirOf(app->installFile))) {
        showMessage(readme + QStringLiteral("\r\nはアプリのフォルダの外にあるため開きません"), MsgIcon::Exclamation,
                    MsgButtons::Ok, 1, this);
        return;
    }
    shellOpen(readme, this);  // a readme that is a program, or gone, is not opened
}

void MainWindow::rebuildTree()
{
    treeNames_ = favourites_.names();
    tree_->rebuild(treeNames_);
}

void MainWindow::watchSettings()
{
    if (settingsWatcher_)
        return;
    settingsWatcher_ = new QFileSystemWatcher(this);
    settingsSettle_ = new QTimer(this);
    settingsSettle_->setSingleShot(true);
    settingsSettle_->setInterval(150);  // a burst of writes is read once
    connect(settingsWatcher_, &QFileSystemWatcher::fileChanged, settingsSettle_, qOverload<>(&QTimer::start));
    connect(settingsWatcher_, &QFileSystemWatcher::directoryChanged, settingsSettle_, qOverload<>(&QTimer::start));
    connect(settingsSettle_, &QTimer::timeout, this, &MainWindow::settingsChangedOnDisk);
    settingsChangedOnDisk();
}

void MainWindow::settingsChangedOnDisk()
{
    // A file replaced by a rename is a new file: the watch follows it, and the
    // folder it is written in is watched too.
    const QString written = writtenPath(settings_.iniPath);
    for (const QString& path : {settings_.iniPath, written, QFileInfo(written).absolutePath()})
        if (QFileInfo::exists(path) && !settingsWatcher_->files().contains(path) &&
            !settingsWatcher_->directories().contains(path))
            settingsWatcher_->addPath(path);
    if (favourites_.names() == treeNames_) {
        searchAgain();  // what the favourites hold may have changed all the same
        return;
    }
    rebuildTree();
    favouritesEdited({});
}

void MainWindow::showList(const TreeNode& node)
{
    if (node.kind == TreeNode::Root)
        return offerUninstallForList();
    // Known before the list fills: a search under way names the list's own place.
    const TreeNode before = std::exchange(listShown_, node);
    if (node.kind == TreeNode::Uncategorised) {
        if (before.kind != TreeNode::Uncategorised) {
            reloadLibrary();
            scanLibrary();
        }
    } else {
        // A favourite is read afresh even when it is the one shown.
        appList_->apps().clear();
        appList_->setFlow(QListView::LeftToRight);
        resetDetails();
        listFavourite(node.favourite);
    }
    offerUninstallForList();
}

void MainWindow::offerUninstallForList()
{
    // Whether or not an app is chosen: the list shown holds one.
    uninstallOffered_ = appList_->apps().listedCount() > 0;
    offerUninstall();
}

void MainWindow::offerUninstall()
{
    details_->uninstallButton()->setEnabled(uninstallOffered_ && !deviceModel_->busy());
}

void MainWindow::showAppListMenu(const QPoint& globalPos)
{
    const AppRecord* app = selectedApp();
    // A search's hit filed elsewhere is offered what its own place offers,
    // but for お気に入りから削除: that acts on the favourite shown alone.
    const TreeNode place = selectedPlace();
    const bool holdsApp = !selectedElsewhere() && appList_->apps().listedCount() > 0;
    appListMenu_->prepare(place.kind == TreeNode::Uncategorised, holdsApp,
                          app && !sendableKey_.isEmpty() && app->key == sendableKey_ && !deviceModel_->busy());
    if (!globalPos.isNull())
        appListMenu_->popup(globalPos);
}

void MainWindow::openSelectedAppFolder()
{
    if (appList_->shownCount() == 0)
        return;
    if (const AppRecord* app = selectedApp())
        shellOpen(splitPath(app->installFile)[0], this);
}

void MainWindow::fileSelectedAppIntoFavourite()
{
    if (appList_->shownCount() == 0)
        return;
    const AppRecord* app = selectedApp();
    if (!app || selectedPlace().kind != TreeNode::Uncategorised)
        return;
    const QString installFile = app->installFile;
    if (!checkStorable(installFile, this))
        return;
    const std::optional<QString> chosen = chooseFavourite(app->title, nullptr);
    if (!chosen || chosen->isEmpty())
        return;
    if (!favourites_.holds(*chosen)) {
        showFavouriteGone(*chosen, this);
        settingsChangedOnDisk();
        return;
    }
    if (!favourites_.addApp(*chosen, installFile))
        showWriteFailure(settings_.iniPath, this);
    reloadLibrary();
    scanLibrary();
    if (listShown_.kind == TreeNode::Favourite)  // a search's hit, filed from another list
        showList(listShown_);
}

void MainWindow::removeSelectedAppFromFavourite()
{
    // Only from the favourite shown, and only an app it lists: a hit from
    // elsewhere may be filed in several favourites.
    if (listShown_.kind != TreeNode::Favourite || selectedElsewhere())
        return;
    const QString favourite = listShown_.favourite;
    const AppRecord* app = selectedApp();
    const QString installFile = app ? app->installFile : QString();
    if (showMessage(QStringLiteral("お気に入りから削除しますか？\r\n（ファイル自体は削除されません）"), MsgIcon::Question,
               MsgButtons::YesNo, 2, this) != MsgAnswer::Yes)
        return;
    if (app && !favourites_.removeApp(favourite, installFile))
        showWriteFailure(settings_.iniPath, this);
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
    if (listShown_.kind != TreeNode::Favourite) {
        tree_->selectNode(listShown_);
        searchAgain();  // the hits' places may have been renamed or deleted
        return;
    }
    const QString current = renamed.value(listShown_.favourite, listShown_.favourite);
    if (!favourites_.names().contains(current)) {
        // The favourite shown is gone: show what no favourite holds.
        tree_->selectNode(TreeNode::uncategorised());
        showUncategorised();
        return;
    }
    tree_->selectNode(TreeNode::favouriteNamed(current));
    if (current != listShown_.favourite)
        showFavourite(current);
    else
        searchAgain();
}

void MainWindow::sendSelectedApp()
{
    // Only the app whose checks passed, and only while it is the one selected.
    const AppRecord* app = selectedApp();
    if (!app || sendableKey_.isEmpty() || app->key != sendableKey_)
        return;
    // The device is read again: it may have changed since the app was shown.
    // The record is the worker's own: the library may be read again meanwhile.
    const AppRecord sent = *app;
    SendAppOutcome outcome;
    runDeviceWork(*deviceModel_, this, QStringLiteral("P/ECEに転送しています"), [&](Progress& progress) {
        outcome = sendApp(deviceLink(), sent, settings_.baseDir, {}, progress);
    });
    if (outcome.transfer.interrupted)
        showSendAppStopped(outcome, this);
    else if (outcome.listingFailed())
        showDeviceFailure(deviceResultText(outcome.device.result), outcome.device.result, this);
    else if (!outcome.check.canSend)
        showDetailedMessage(outcome.check.reason(), sendCheckAdvice(outcome.check), MsgIcon::Critical, MsgButtons::Ok,
                            1, this);
    else {
        if (outcome.transfer.endedBeforeStop)
            showEndedBeforeStop(outcome.transfer, true, this);
        showSendOutcome(outcome.transfer, this);
    }
    device_->showFiles(sentNames(outcome.transfer));
}

void MainWindow::uninstallSelectedApp()
{
    // Named: the app, and which of its files the device holds as last read.
    const AppRecord* app = selectedApp();
    QString detail;
    if (app) {
        const DeviceSnapshot& device = deviceModel_->snapshot();
        QStringList held;
        for (const QString& path : fileSetPaths(*app))
            if (const QString name = deviceNameFor(path); device.sizeOf(name) >= 0 && !held.contains(name))
                held << name;
        detail = QStringLiteral("「%1」").arg(listTitleOf(*app));
        if (!held.isEmpty())
            detail += QStringLiteral(": %1 個のファイル（%2）").arg(held.size()).arg(someNames(held));
        else if (device.listed())
            detail += QStringLiteral(": P/ECEにはこのアプリのファイルがありません");
    }
    if (showTitledMessage(QStringLiteral("選択したアプリに関するファイルをP/ECEから削除します\r\nよろしいですか？"),
                          QStringLiteral("簡易アンインストール"), MsgIcon::Question, MsgButtons::YesNo, 2, this,
                          detail) != MsgAnswer::Yes)
        return;
    // Offered with no app chosen (the list holds some): there is no file set, and the device is left alone.
    if (!app)
        return;
    // Every file of the set is asked for, whatever the listing said: one the
    // device does not hold is no error to tell.
    const AppRecord removed = *app;
    TransferOutcome outcome;
    runDeviceWork(*deviceModel_, this, QStringLiteral("P/ECEから削除しています"),
                  [&](Progress& progress) { outcome = uninstallApp(deviceLink(), removed, {}, progress); });
    if (outcome.interrupted)
        showStoppedOutcome(outcome, false, this);
    if (outcome.endedBeforeStop)
        showEndedBeforeStop(outcome, false, this);
    showDeleteOutcome(outcome, false, this);
}

void MainWindow::setDeviceLink(const DeviceLink& link) { deviceModel_->setLink(link); }

bool MainWindow::useDeviceLibrary()
{
    const QString& library = settings_.deviceLibrary;
    const std::shared_ptr<BridgeStarter>& now = deviceModel_->bridge();
    if (now ? now->library() == library : library.isEmpty())
        return false;
    deviceModel_->setBridge(library.isEmpty() ? nullptr : std::make_shared<BridgeStarter>(library));
    return true;
}

const DeviceLink& MainWindow::deviceLink() const { return deviceModel_->link(); }

DeviceResult MainWindow::setDeviceClock() { return clockSetter_->setAtNextMinute(); }

void MainWindow::backUpOrRestore()
{
    const DeviceModel::Operation operation(*deviceModel_);
    BackupDialog dialog(settings_, deviceLink(), this);
    uiServices().execDialog(dialog);
}

void MainWindow::openBaseDir() { shellOpen(settings_.baseDir, this); }

void MainWindow::showUsage()
{
    UsageViewer viewer(this);
    uiServices().execDialog(viewer);
}

void MainWindow::showAbout()
{
    AboutDialog about(settings_, this);
    uiServices().execDialog(about);
}

void MainWindow::editSettings()
{
    SettingsDialog dialog(settings_, this);
    uiServices().execDialog(dialog);
    if (!dialog.confirmed())
        return;
    // Everything that came from the old folders is read again from the new ones.
    settings_ = *dialog.confirmed();
    // Another library: the old one's bridge goes, and the device is looked for through the new one.
    if (useDeviceLibrary() && !deviceModel_->busy())
        deviceModel_->refresh();
    settings_.defaultIconPath = defaultIconPathFor(settings_.pieceDir);
    reader_ = AppReader(settings_.defaultIconPath);
    rebuildTree();
    tree_->selectNode(TreeNode::uncategorised());
    listShown_ = TreeNode::uncategorised();
    reloadLibrary();
    scanLibrary();
    offerUninstallForList();
}

void MainWindow::watchDevice() { deviceModel_->setWatching(isVisible() && !isMinimized()); }

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    watchDevice();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    watchDevice();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        watchDevice();  // nothing is probed for a minimised window
}

void MainWindow::closeAfterRun()
{
    // What the stopped run tells is read first.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(200, this, &MainWindow::closeAfterRun);
        return;
    }
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Quitting during a run asks; yes stops it as キャンセル does, and the
    // window closes once it has stopped.
    if (Progress* run = deviceModel_->currentRun()) {
        event->ignore();
        if (!closeWanted_ && showMessage(QStringLiteral("P/ECEとの転送中です。中止して終了しますか？"), MsgIcon::Question,
                                         MsgButtons::YesNo, 2, this) == MsgAnswer::Yes) {
            closeWanted_ = true;
            run->requestStop();
        }
        return;
    }
    if (!savePlacement())
        showWriteFailure(settings_.iniPath, this);
    clockSetter_->stop();
    event->accept();
}

void MainWindow::addAppFromFile()
{
    const QStringList paths = pickFiles(intakeFilter(), this);
    if (!paths.isEmpty())
        addApps(paths);
}

void MainWindow::addDroppedFiles(const QStringList& paths)
{
    activateWindow();
    addApps(paths);
}

void MainWindow::addApp(const QString& path) { addApps({path}); }

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::afterQuestions(const std::function<void()>& step)
{
    if (QApplication::activeModalWidget() || deviceModel_->currentRun()) {
        QTimer::singleShot(300, this, [this, step] { afterQuestions(step); });
        return;
    }
    step();
}

void MainWindow::takeFilesFromDesktop(const QStringList& files)
{
    bringForward();
    if (!files.isEmpty())
        afterQuestions([this, files] { addApps(files); });
}

void MainWindow::tellHandOffRefused()
{
    if (handOffRefusalWaiting_)
        return;
    handOffRefusalWaiting_ = true;
    bringForward();
    afterQuestions([this] {
        showMessage(QStringLiteral("他のプログラムから渡されたファイル名を読み取れなかったため、何も追加しませんでした"),
                    MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        handOffRefusalWaiting_ = false;
    });
}

std::optional<QString> MainWindow::chooseFavourite(const QString& title, bool* leftUncategorised)
{
    FavouriteChooser chooser(favourites_.names(), listShown_.favourite, title, this);
    uiServices().execDialog(chooser);
    if (leftUncategorised)
        *leftUncategorised = chooser.leftUncategorised();
    if (!chooser.chosen() || !chooser.isNewFavourite())
        return chooser.chosen();
    // A new favourite is made in the list as the file holds it now.
    const QString name = *chooser.chosen();
    QStringList names = favourites_.names();
    const QString problem = favouriteNameProblem(name, names);
    if (!problem.isEmpty()) {
        showMessage(problem, MsgIcon::Critical, MsgButtons::Ok, 1, this);
        return std::nullopt;
    }
    if (!names.contains(name) && !favourites_.setNames(names << name)) {
        showWriteFailure(settings_.iniPath, this);
        return std::nullopt;
    }
    rebuildTree();
    return name;
}

QString MainWindow::titleOf(const QString& installFile) const
{
    const std::optional<AppRecord> app = reader_.read(installFile);
    return app && !app->title.isEmpty() ? app->title : fileNameOf(installFile);
}

void MainWindow::addApps(const QStringList& paths)
{
    IntakeSetup setup;
    setup.baseDir = settings_.baseDir;
    setup.limits = unpackLimits_;
    setup.isFiled = [this](const QString& key) { return library_.contains(key); };
    bool leftUncategorised = false;
    setup.chooseFavourite = [this, &leftUncategorised](const QString& installFile) {
        return chooseFavourite(titleOf(installFile), &leftUncategorised);
    };
    setup.confirmReplace = [this](const QString& appFolder, const QStringList& files) {
        return confirmAppUpdate(appFolder, files, this);
    };
    setup.runLong = [this](const std::function<void(Progress&)>& work) {
        Progress progress;
        runWithProgress(this, QStringLiteral("書庫を展開しています"), progress, [&] { work(progress); });
    };
    using Status = IntakeOutcome::Status;
    QStringList results;
    int added = 0;
    bool failed = false;
    std::optional<IntakeOutcome> filed;          // the last app filed into a favourite
    std::optional<IntakeOutcome> uncategorised;  // the last one left uncategorised
    bool updated = false;
    for (const QString& path : paths) {
        leftUncategorised = false;
        const IntakeOutcome outcome = takeInApp(path, favourites_, setup);
        const bool keptUncategorised = outcome.status == Status::NotChosen && leftUncategorised;
        if (outcome.status == Status::Filed)
            filed = outcome;
        if (keptUncategorised || (outcome.status == Status::NotChosen && outcome.fromArchive))
            uncategorised = outcome;
        updated |= outcome.updated;
        if (outcome.status == Status::FavouriteGone)
            settingsChangedOnDisk();
        // One file: its box as ever. Several: one report at the end, a line each.
        const IntakeMessage message = intakeMessage(outcome, path, settings_.iniPath);
        if (paths.size() == 1 && !keptUncategorised && !message.text.isEmpty())
            showDetailedMessage(message.text, message.detail, message.icon, MsgButtons::Ok, 1, this);
        QString result;
        if (outcome.status == Status::Filed)
            result = QStringLiteral("「%1」をお気に入り「%2」に登録しました").arg(titleOf(outcome.installFile), outcome.favourite);
        else if (keptUncategorised)
            result = QStringLiteral("「%1」を未分類のまま追加しました").arg(titleOf(outcome.installFile));
        else if (outcome.status == Status::UpdateDeclined)
            result = QStringLiteral("アプリのフォルダは既にあり、そのままにしました");
        else if (outcome.status == Status::NotChosen && !outcome.fromArchive)
            result = QStringLiteral("お気に入りには登録されませんでした");
        else
            result = QString(message.text).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        added += outcome.status == Status::Filed || keptUncategorised;
        failed |= message.icon == MsgIcon::Critical && !message.text.isEmpty();
        results << fileNameOf(path) + QStringLiteral(": ") + result;
    }
    if (paths.size() > 1)
        showDetailedMessage(QStringLiteral("%1 個のファイルから %2 個のアプリを追加しました").arg(paths.size()).arg(added),
                            results.join(QStringLiteral("\r\n")),
                            failed ? MsgIcon::Exclamation : MsgIcon::Information, MsgButtons::Ok, 1, this);

    // The view follows what came in: the last app filed, in its favourite;
    // else the last left uncategorised, among the uncategorised apps.
    if (filed) {
        reloadLibrary();
        scanLibrary();
        listShown_ = TreeNode::favouriteNamed(filed->favourite);
        tree_->selectNode(listShown_);
        showFavourite(filed->favourite);
        selectInstalled(filed->installFile);
    } else if (uncategorised) {
        listShown_ = TreeNode::uncategorised();
        reloadAll();
        tree_->selectNode(listShown_);
        offerUninstallForList();
        selectInstalled(uncategorised->installFile);
    } else if (updated) {
        reloadAll();  // the app shown may have new files or sizes
    }
}

void MainWindow::selectInstalled(const QString& installFile)
{
    const std::optional<AppRecord> app = reader_.read(installFile);
    if (app && appList_->selectApp(app->key))
        appList_->scrollTo(appList_->currentIndex());
}

void MainWindow::reloadAll()
{
    const QString selected = appList_->selectedKey();
    ReadScope scope;
    reloadLibrary();
    scanLibrary();
    if (listShown_.kind == TreeNode::Favourite)
        showList(listShown_);
    if (!selected.isEmpty() && appList_->selectApp(selected))
        appList_->scrollTo(appList_->currentIndex());
}

void MainWindow::offerCarryOver(bool asked)
{
    // By itself only when the library load found entries that name nothing here:
    // a start with every favourite in place looks at no file again.
    if (!asked && favouritesMissed_ == 0)
        return;
    const CarryOver plan = planCarryOver(favourites_, settings_.baseDir);
    if (plan.empty()) {
        if (asked)
            showMessage(QStringLiteral("以前の場所を指しているお気に入りはありません"), MsgIcon::Information,
                        MsgButtons::Ok, 1, this);
        return;
    }
    // Asked by itself once for each old base; the menu asks again whenever wanted.
    const SettingKey& askedKey = settingkeys::kCarryOverAsked;
    if (!asked && readIni(askedKey.section, askedKey.key, QString(), settings_.iniPath) == plan.oldBase)
        return;
    if (!asked)
        writeIni(askedKey.section, askedKey.key, plan.oldBase, settings_.iniPath);
    // Entries are shown shortened in their middle, and only a few of each
    // kind: the box keeps its width whatever the settings file holds.
    const auto someEntries = [](const QStringList& entries, int shown) {
        QStringList some = entries;
        for (qsizetype i = 0; i < std::min<qsizetype>(shown, some.size()); ++i)
            some[i] = middleElided(some[i]);
        return someNames(some, shown);
    };
    QStringList lines;
    if (!plan.oldBase.isEmpty())
        lines << QStringLiteral("以前の場所: ") + middleElided(plan.oldBase);
    lines << QStringLiteral("今の基準ディレクトリ: ") + middleElided(settings_.baseDir)
          << QStringLiteral("見つかったアプリ: %1 個").arg(plan.found.size());
    if (!plan.notFound.isEmpty())
        lines << QStringLiteral("見つからなかったアプリ（そのままにします）: ") + someEntries(plan.notFound, 5);
    if (!plan.leftAsIs.isEmpty())
        lines << QStringLiteral("基準ディレクトリの下へ移せない場所を指すアプリ（そのままにします）: %1 個（%2）")
                     .arg(QString::number(plan.leftAsIs.size()), someEntries(plan.leftAsIs, 3));
    const QString detail = lines.join(QStringLiteral("\r\n"));
    if (plan.found.isEmpty()) {
        showDetailedMessage(QStringLiteral("以前の場所を指しているお気に入りがありますが、"
                                           "今の基準ディレクトリの下には見つかりません"),
                            detail, MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        return;
    }
    if (showDetailedMessage(QStringLiteral("お気に入りのアプリが以前の場所を指しています\r\n"
                                           "今の基準ディレクトリの下へ移しますか？"),
                            detail, MsgIcon::Question, MsgButtons::OkCancel, 1, this) != MsgAnswer::Ok)
        return;
    if (!applyCarryOver(favourites_, plan)) {
        showWriteFailure(settings_.iniPath, this);
        return;
    }
    reloadAll();
}
