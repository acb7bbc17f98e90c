#pragma once
// pece: the device from the command line. Widget-free: the same device link,
// checks and backup runs as the window, words on two streams.
#include <QStringList>

class QTextStream;

enum PeceStatus { kPeceOk = 0, kPeceFailed = 1, kPeceUsage = 2 };

// Runs one command line (without the program's name). Results go to out,
// errors and, when progress is set (a terminal), running names to err.
int runPece(const QStringList& arguments, QTextStream& out, QTextStream& err, bool progress);
