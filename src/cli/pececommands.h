#pragma once
// pece: the device from the command line. Widget-free: the same device link,
// checks and backup runs as the window, words on two streams.
#include "common/progress.h"

#include <QStringList>

class QTextStream;

// 130: stopped by the user (Ctrl+C), as shells report an interrupted command.
enum PeceStatus { kPeceOk = 0, kPeceFailed = 1, kPeceUsage = 2, kPeceStopped = 130 };

// Runs one command line (without the program's name). Results go to out,
// errors and, when terminal is set, running names and a one-line bar to err.
// A transfer, backup or restore reports through run; every command stops once
// run is asked to (Ctrl+C), in the middle of a request too, leaving what the
// window's キャンセル leaves.
int runPece(const QStringList& arguments, QTextStream& out, QTextStream& err, bool terminal,
            Progress& run = unwatched());

// The bar pece shows on a terminal: "[#####-----]  3/12 files  40/120 KiB  12.0 KiB/s".
QString progressBarText(const Progress::State& state);
