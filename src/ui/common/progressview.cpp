/*
 * A modal dialog mirrors a shared Progress object. A 100 ms timer calls refresh while runOffThread
 * keeps events flowing. Cancelling only asks the work to stop, so the dialog stays until
 * runWithProgress returns and hides it.
 */
#include "ui/common/progressview.h"

#include "common/printable.h"
#include "ui/common/busywork.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ProgressView::ProgressView(const QString& title, Progress& progress, QWidget* owner)
    : QDialog(owner),
      progress_(progress),
      what_(new QLabel(title, this)),
      bar_(new QProgressBar(this)),
      count_(new QLabel(this)),
      item_(new QLabel(this)),
      time_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setWindowTitle(QStringLiteral("MOKUREN"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what_);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(time_);
    layout->addLayout(row);
    layout->addWidget(item_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(cancel_, &QPushButton::clicked, this, &ProgressView::reject);
    // Per-mille steps, matching refresh's fraction times 1000.
    bar_->setRange(0, 1000);
    bar_->setAccessibleName(title);
    item_->setTextFormat(Qt::PlainText);
    item_->setMinimumWidth(320);
    // Not the default button, so Enter in the dialog does not cancel the work.
    cancel_->setDefault(false);
    cancel_->setAutoDefault(false);
    refresh();
}

QString timeLeftText(qint64 ms)
{
    if (ms < 0)
        return {};
    // Rounded up so a partial second still shows: 1001 ms gives 2 seconds, and 65000 ms gives 1 分
    // 5 秒.
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds >= 60)
        return QStringLiteral("あと %1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("あと %1 秒").arg(seconds);
}

void ProgressView::refresh()
{
    const Progress::State state = progress_.state();
    bar_->setValue(static_cast<int>(state.fraction() * 1000));
    // Blank until a file total above zero is known.
    count_->setText(state.filesTotal > 0 ? QStringLiteral("%1 / %2").arg(state.filesDone).arg(state.filesTotal) : QString());
    item_->setText(printableText(state.current));
    time_->setText(timeLeftText(state.remainingMs()));
}

void ProgressView::reject()
{
    // A disabled button marks a stop already asked for. This override does not call
    // QDialog::reject, so the view stays open.
    if (!cancel_->isEnabled())
        return;
    progress_.requestStop();
    cancel_->setEnabled(false);
    what_->setText(what_->text() + QStringLiteral("（中止しています…）"));
}

void runWithProgress(QWidget* owner, const QString& title, Progress& progress, const std::function<void()>& work)
{
    ProgressView view(title, progress, owner);
    view.show();  // at once: no input reaches the window from here on
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &view, &ProgressView::refresh);
    tick.start();
    // Blocks here, with the event loop running, until work returns; the timer refreshes the view
    // meanwhile.
    runOffThread(work);
    view.hide();
}
