#pragma once
#include <QString>

#include <functional>

// Tells whoever shows progress what long work is at now; callable from the
// work's thread.
using ProgressReport = std::function<void(const QString&)>;
