/*
 * Builds the main window at a fixed size. Each control is made with place() inside a fixed-size
 * client area, then come the menu bar and a context menu, with their signals connected to Form1's
 * handlers. Mouse releases on two views, and every event of ListView2 and its viewport, reach
 * their handlers through one event filter. Closing stores the window position and ends any clock
 * setting still waiting.
 */
#include "app/form1.h"

#include "app/form2.h"
#include "app/place.h"
#include "app/windowpos.h"
#include "common/globals.h"
#include "common/pubfnc.h"
#include "common/shellopen.h"
#include "common/uiservices.h"
#include "device/clock.h"
#include "library/applistmodel.h"
#include "library/softinfo.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMouseEvent>
#include <QStyle>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QTreeWidget* reportList(QWidget* parent, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(columns);
    list->header()->setSectionsMovable(false);
    return list;
}

}  // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    // There is no maximize button. With the SetFixedSize constraint set below, the window keeps
    // the size of the client plus the menu bar.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    buildControls(client);
    buildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void Form1::buildControls(QWidget* client)
{
    TreeView1 = place(new QTreeWidget(client), 0, 0, 161, 161);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIconSize(QSize(16, 16));

    ListView1 = place(new QListView(client), 168, 0, 353, 177);
    // The model's parent is the form, not the view. A click maps the row back to an item key
    // through keyAt.
    ListView1Items = new AppListModel(this);
    ListView1->setModel(ListView1Items);
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setIconSize(QSize(32, 32));
    ListView1->setGridSize(QSize(84, 62));
    ListView1->setTextElideMode(Qt::ElideRight);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setMovement(QListView::Static);
    ListView1->setWordWrap(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Label1 = place(new QLabel(QStringLiteral("P/ECE"), client), 0, 168, 97, 25);
    Label1->setAlignment(Qt::AlignCenter);
    QFont heading(QStringLiteral("ＭＳ Ｐゴシック"), 18, QFont::Bold, true);
    Label1->setFont(heading);

    Label2 = place(new QLabel(QStringLiteral("Ver0.00"), client), 96, 180, 57, 17);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ListView2 = place(reportList(client, {QStringLiteral("ファイル名"), QStringLiteral("サイズ")}), 0, 192, 161, 193);
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView2->setColumnWidth(0, 96);
    ListView2->setColumnWidth(1, 60);
    // The filter goes on both ListView2 and its viewport: the widget receives key and focus
    // events, the viewport receives drops and mouse events, and eventFilter sends each to its own
    // handler.
    ListView2->installEventFilter(this);
    ListView2->viewport()->installEventFilter(this);
    ListView2->setAcceptDrops(true);
    // Drops are accepted on both, since drag events arrive at the viewport that the filter
    // watches.
    ListView2->viewport()->setAcceptDrops(true);

    Command1 = place(new QToolButton(client), 168, 184, 67, 59);
    Command1->setText(QStringLiteral("転送"));
    Command1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Command1->setIconSize(QSize(32, 32));
    Command1->setEnabled(false);

    Command3 = place(new QPushButton(QStringLiteral("削除"), client), 168, 288, 65, 25);
    Command2 = place(new QPushButton(QStringLiteral("readme"), client), 168, 328, 65, 25);
    Command2->setEnabled(false);
    Command4 = place(new QPushButton(QStringLiteral("←更新"), client), 168, 360, 65, 25);

    ListView3 = place(reportList(client, {QStringLiteral("項目"), QStringLiteral("内容")}), 240, 184, 281, 121);
    ListView3->setColumnWidth(0, 112);

    // The tab strip is a frame with tabs along its top; Text2 lies inside it.
    TabStrip1 = place(new QWidget(client), 240, 304, 281, 81);
    auto* body = new QLabel(TabStrip1);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    TabStrip1Tabs = new QTabBar(TabStrip1);
    TabStrip1Tabs->setDrawBase(false);
    TabStrip1Tabs->setExpanding(false);
    TabStrip1Tabs->move(2, 0);
    // The panel starts one pixel above the bar's bottom, so the tabs overlap its border. With
    // 22-pixel tabs it spans y 21 to 81 with height 81 - 22 + 1 = 60, filling the strip.
    int tabHeight = 22;
    TabStrip1Tabs->setFixedHeight(tabHeight);
    body->setGeometry(0, tabHeight - 1, 281, 81 - tabHeight + 1);
    TabStrip1Tabs->addTab(QStringLiteral("コメント"));
    TabStrip1Tabs->addTab(QStringLiteral("転送ファイル"));
    // Raised last so the tabs draw over the panel they overlap.
    TabStrip1Tabs->raise();

    // Text2 is a child of the client, not of the strip. At 248,328 it lies inside the strip's
    // 240,304 area and is raised to stay above it.
    Text2 = place(new QPlainTextEdit(client), 248, 328, 265, 49);
    Text2->setReadOnly(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->raise();

    // The status bar is placed by hand along the client's bottom 17 pixels, not set as the
    // window's status bar. Its two panels share the width equally.
    StatusBar1 = place(new QStatusBar(client), 0, kClientHeight - 17, kClientWidth, 17);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel2 = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel1, 1);
    StatusBar1->addWidget(StatusPanel2, 1);

    TreeView1->viewport()->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1, &QListView::clicked, this,
            [this](const QModelIndex& index) { ListView1_ItemClick(ListView1Items->keyAt(index.row())); });
    connect(TabStrip1Tabs, &QTabBar::currentChanged, this, &Form1::TabStrip1_Click);
    connect(Command1, &QToolButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    // The handler receives the double-clicked item as its top-level row number.
    connect(ListView3, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ListView3_DblClick(ListView3->indexOfTopLevelItem(item)); });

    // Picture1 points at the global of that name. ImageList2 points into treeIcon_, which the form
    // owns, so it stays valid for the form's life.
    Picture1 = &::Picture1;
    treeIcon_ = std::make_unique<QIcon>(style()->standardIcon(QStyle::SP_DirIcon));
    ImageList2 = treeIcon_.get();
}

void Form1::buildMenus()
{
    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("ファイル"));
    mnuAddFav = mnuFile->addAction(QStringLiteral("アプリの追加"));
    mnuLine1 = mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("終了"));

    mnuTool = bar->addMenu(QStringLiteral("ツール"));
    mnuAll_Backup = mnuTool->addAction(QStringLiteral("全ファイル転送"));
    mnuSetTime = mnuTool->addAction(QStringLiteral("時刻設定"));
    mnuOD = mnuTool->addAction(QStringLiteral("基準ディレクトリを開く"));

    mnuCust = bar->addMenu(QStringLiteral("設定"));
    mnuCreFav = mnuCust->addAction(QStringLiteral("お気に入りの編集"));
    mnuCustK = mnuCust->addAction(QStringLiteral("環境設定"));

    // The context menu's parent is the form, and it is not in the menu bar.
    mnuPOPUP_LV1 = new QMenu(this);
    mnuPOP_OD = mnuPOPUP_LV1->addAction(QStringLiteral("保存ディレクトリを開く"));
    mnuPOP_GoFavorite = mnuPOPUP_LV1->addAction(QStringLiteral("お気に入りへ"));
    mnuPOP_Del = mnuPOPUP_LV1->addAction(QStringLiteral("お気に入りから削除"));

    connect(mnuExit, &QAction::triggered, this, &Form1::mnuExit_Click);
    connect(mnuOD, &QAction::triggered, this, &Form1::mnuOD_Click);
    connect(mnuCustK, &QAction::triggered, this, &Form1::mnuCustK_Click);
    connect(mnuSetTime, &QAction::triggered, this, &Form1::mnuSetTime_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(mnuCreFav, &QAction::triggered, this, &Form1::mnuCreFav_Click);
    connect(mnuPOP_OD, &QAction::triggered, this, &Form1::mnuPOP_OD_Click);
    connect(mnuPOP_GoFavorite, &QAction::triggered, this, &Form1::mnuPOP_GoFavorite_Click);
    connect(mnuPOP_Del, &QAction::triggered, this, &Form1::mnuPOP_Del_Click);
}

void Form1::mnuExit_Click() { close(); }

void Form1::mnuOD_Click() { ShellOpen(BaseDir); }

// If the dialog leaves DlgResult empty, nothing is redone. Otherwise the list is rebuilt and
// DlgResult is cleared, so the next dialog starts empty.
void Form1::mnuCustK_Click()
{
    Form2 dialog(this);
    Ui().execDialog(dialog);
    if (DlgResult.isEmpty())
        return;
    LV1_Init();
    GetSoftList(QString());
    DlgResult.clear();
}

// The position is saved on every close. A nonzero TimeSetState means a clock setting is under way:
// setting it to 2 and leaving timeSetWait_'s loop lets that wait return before the window goes.
void Form1::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, IniPath, QStringLiteral("WINDOW"));
    if (TimeSetState != 0) {
        TimeSetState = 2;
        if (timeSetWait_)
            timeSetWait_->exit();
    }
    event->accept();
}

// ListView2 and its viewport are tested first, and their handlers' results are final, so those
// events never reach the mouse-release branch or the base filter. Other watched objects react only
// to a button release and still pass the event on.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView2)
        return ListView2_Event(event);
    if (watched == ListView2->viewport())
        return ListView2_DropEvent(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == TreeView1->viewport())
            TreeView1_MouseUp(mouse->button());
        else if (watched == ListView1->viewport())
            ListView1_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
    }
    return QMainWindow::eventFilter(watched, event);
}

// The title text comes from CaptionText, with preRelease passed through.
void SetCaption(QWidget* window, bool preRelease) { window->setWindowTitle(CaptionText(preRelease)); }
