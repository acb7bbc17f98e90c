#pragma once
// Long work off the user-interface thread: the window keeps painting while
// it runs (a progress view or dialog takes its input meanwhile).
#include <functional>

// Runs work on a thread of its own and returns when it is done; the event loop
// runs meanwhile, so the window repaints and queued updates arrive.
void runOffThread(const std::function<void()>& work);
