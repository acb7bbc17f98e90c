#pragma once
// Long work (unpacking an archive, a backup) off the user-interface thread:
// the window keeps painting and shows what the work is at, but takes no
// other input until it is done.
#include "common/progress.h"

#include <QString>

#include <functional>

class QWidget;

// Runs work on a thread of its own and returns when it is done; the event loop
// runs meanwhile, so the window repaints and queued updates arrive.
void runOffThread(const std::function<void()>& work);

// Runs work on a thread of its own and returns when it is done. A busy
// indicator over owner, titled title, shows the last report once the work
// takes longer than a moment.
void runBusy(QWidget* owner, const QString& title, const std::function<void(const ProgressReport&)>& work);
