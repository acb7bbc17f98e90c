/*
 * Lays out the app details panel on a FormLayout with a fixed base size, and fills it in stages.
 * The buttons, the details list and the comment area sit at base rectangles with shares of any
 * growth. reset builds one row per detailsRows entry with captions only. showApp then fills the
 * value column by the same row index, and showSendCheck alone decides whether sending is possible.
 * A double-click on a row opens its value as a web or mail address when that row has a link.
 */
#include "ui/library/detailspanel.h"

#include "ui/common/formlayout.h"
#include "ui/common/reportlist.h"
#include "ui/common/shellopen.h"
#include "device/sendcheck.h"
#include "library/details.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

// Each place call gives a rectangle in the 353 by 201 base and, where given, shares of any growth.
// Both buttons take the whole height gained as movement, so they keep their distance from the
// bottom.
DetailsPanel::DetailsPanel(QWidget* parent)
    : QWidget(parent),
      form_(new FormLayout(this, QSize(353, 201))),
      sendButton_(form_->place(new QToolButton(this), {0, 0, 67, 59})),
      uninstallButton_(form_->place(new QPushButton(QStringLiteral("削除"), this), {0, 104, 65, 25}, {0, 1, 0, 0})),
      readmeButton_(form_->place(new QPushButton(QStringLiteral("readme"), this), {0, 144, 65, 25}, {0, 1, 0, 0})),
      detailsList_(form_->place(reportList(this, {QStringLiteral("項目"), QStringLiteral("内容")}), {72, 0, 281, 121},
                                {0, 0, 1, 0.5})),
      // Height gained goes half to the details, half to the comment.
      tabFrame_(form_->place(new QWidget(this), {72, 120, 281, 81}, {0, 0.5, 1, 0.5})),
      tabs_(new QTabBar(tabFrame_)),
      tabText_(form_->place(new QPlainTextEdit(this), {80, 144, 265, 49}, {0, 0.5, 1, 0.5})),
      checkStatus_(new QLabel(this))
{
    // Sending and readme stay off until showSendCheck and showApp turn them on.
    sendButton_->setText(QStringLiteral("転送"));
    sendButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    sendButton_->setIconSize(QSize(32, 32));
    sendButton_->setEnabled(false);
    readmeButton_->setEnabled(false);
    detailsList_->setColumnWidth(0, 112);
    detailsList_->setAccessibleName(QStringLiteral("アプリの情報"));
    tabText_->setAccessibleName(QStringLiteral("コメントと転送ファイル"));
    tabs_->setAccessibleName(QStringLiteral("コメントと転送ファイルの切り替え"));
    checkStatus_->setAccessibleDescription(QStringLiteral("転送出来ない理由"));

    // The tab strip is a frame with tabs along its top; the text box lies inside it.
    auto* body = new QFrame(tabFrame_);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    const int tabHeight = 22;
    auto* tabForm = new FormLayout(tabFrame_, QSize(281, 81));
    tabForm->place(tabs_, {2, 0, 277, tabHeight});
    // The body starts one pixel above the tab strip's bottom, so the tabs sit on its top edge. Its
    // height is 81 − 22 + 1 = 60, which reaches the frame's bottom.
    tabForm->place(body, {0, tabHeight - 1, 281, 81 - tabHeight + 1}, {0, 0, 1, 1});
    tabs_->addTab(QStringLiteral("コメント"));
    tabs_->addTab(QStringLiteral("転送ファイル"));
    // The tabs are raised over the body's border. The text box is a child of the panel, not of the
    // frame, and is raised so that it draws over the frame.
    tabs_->raise();
    tabText_->setReadOnly(true);
    tabText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabText_->raise();

    connect(sendButton_, &QToolButton::clicked, this, &DetailsPanel::sendClicked);
    connect(uninstallButton_, &QPushButton::clicked, this, &DetailsPanel::uninstallClicked);
    connect(readmeButton_, &QPushButton::clicked, this, &DetailsPanel::readmeClicked);
    connect(tabs_, &QTabBar::currentChanged, this, &DetailsPanel::tabChanged);
    // The row's index picks its link kind in openRow.
    connect(detailsList_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openRow(detailsList_->indexOfTopLevelItem(item)); });
}

void DetailsPanel::reset()
{
    detailsList_->clear();
    // Rows come only from detailsRows, so row indexes here match detailsRows indexes in openRow.
    for (const DetailsRow& row : detailsRows())
        (new QTreeWidgetItem(detailsList_))->setText(0, row.caption);
    // The fit runs after the rows exist, because it counts them.
    fitRowsInSight();
    tabs_->setCurrentIndex(CommentTab);
    tabText_->clear();
    sendButton_->setEnabled(false);
    sendButton_->setIcon(QIcon());
    // With no app shown, nothing acts on one. 削除 follows the list shown, not the app.
    readmeButton_->setEnabled(false);
}

void DetailsPanel::fitRowsInSight()
{
    // The list's size is fixed; with a face taller than the one it was drawn
    // for, the heading gives up the few pixels the last row needs, down to
    // the height of its text.
    QHeaderView* heading = detailsList_->header();
    // Row height is assumed the same for all rows. For example, with a list 121 high, a frame
    // width of 1 and 6 rows of 18, room = 121 − 2 − 108 = 11; with natural 20 and least 14, the
    // heading gets 14.
    const int rows = detailsList_->sizeHintForRow(0) * detailsList_->topLevelItemCount();
    const int room = detailsList_->height() - 2 * detailsList_->frameWidth() - rows;
    const int natural = heading->sizeHint().height();
    const int least = heading->fontMetrics().height() + 2;
    // Taking the min keeps the lower bound from passing the upper one, which std::clamp requires.
    heading->setFixedHeight(std::clamp(room, std::min(least, natural), natural));
}

void DetailsPanel::showApp(const AppDetails& details, const QImage& icon)
{
    // Extra values are ignored; with fewer values, later rows keep the blank text reset left.
    for (int row = 0; row < detailsList_->topLevelItemCount() && row < details.values.size(); ++row)
        detailsList_->topLevelItem(row)->setText(1, details.values[row]);
    tabText_->setPlainText(details.comment);
    sendButton_->setIcon(QIcon(QPixmap::fromImage(icon)));
    // Readme follows each app shown; the send button is left to showSendCheck.
    readmeButton_->setEnabled(details.hasReadme);
}

void DetailsPanel::showText(const QString& text) { tabText_->setPlainText(text); }

int DetailsPanel::currentTab() const { return tabs_->currentIndex(); }


void DetailsPanel::openRow(int row)
{
    QTreeWidgetItem* item = detailsList_->topLevelItem(row);
    // The second check guards detailsRows against a row the list has and it lacks.
    if (!item || row >= detailsRows().size())
        return;
    const QString value = item->text(1);
    // An empty value opens nothing.
    if (value.isEmpty())
        return;
    switch (detailsRows()[row].link) {
    case DetailsLink::Web: openWebAddress(value); break;
    case DetailsLink::Mail: openMailAddress(value); break;
    case DetailsLink::None: break;
    }
}

void DetailsPanel::showSendCheck(const SendCheck& check)
{
    // The text is set whatever the outcome; the tooltip is filled only for NoRoom and cleared
    // otherwise.
    sendButton_->setEnabled(check.canSend);
    checkStatus_->setText(check.text);
    // The status bar keeps its short text; how much room is missing is one hover away.
    checkStatus_->setToolTip(check.problem == SendCheck::Problem::NoRoom ? check.reason() : QString());
}
