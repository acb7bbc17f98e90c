#pragma once
// Long work as the window shows it: a bar (bytes, or files when sizes are not
// known), "3 / 12", the item at hand, the time left once it can be told, and
// キャンセル (Esc and the close box too), which asks the work to stop at its
// next chance. The view takes the window's input from the moment it shows.
#include "common/progress.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class ProgressView : public QDialog {
    Q_OBJECT
public:
    ProgressView(const QString& title, Progress& progress, QWidget* owner = nullptr);

    // Shows the contract's state now.
    void refresh();

    QProgressBar* bar() const { return bar_; }
    QLabel* countLabel() const { return count_; }
    QLabel* itemLabel() const { return item_; }
    QLabel* timeLabel() const { return time_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    // キャンセル, Esc or the close box: the work is asked to stop; the view
    // stays until it has.
    void reject() override;

private:
    Progress& progress_;
    QLabel* what_;
    QProgressBar* bar_;
    QLabel* count_;
    QLabel* item_;
    QLabel* time_;
    QPushButton* cancel_;
};

// Runs work on a thread of its own with a ProgressView over owner, shown at
// once; returns when the work is done (the window repaints, moves and resizes
// meanwhile). The view's キャンセル asks progress to stop.
void runWithProgress(QWidget* owner, const QString& title, Progress& progress, const std::function<void()>& work);

// "あと 1 分 5 秒", "あと 12 秒"; empty for an unknown time.
QString timeLeftText(qint64 ms);
