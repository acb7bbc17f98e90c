#pragma once
// How a start of the program hands the files it was given to the window that
// runs: their full paths in UTF-8, one a line, then an empty line ("\n" alone
// hands none and brings the window forward). The window answers "taken" or
// "refused". The socket is the user's own, but what comes through it is read
// as bytes from outside: anything else than such a list is refused whole,
// without a word of it shown.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A desktop opens some files at once, not thousands; a path has at most
// PATH_MAX bytes.
inline constexpr qsizetype kHandOffMaxFiles = 4096;
inline constexpr qsizetype kHandOffMaxPathBytes = 4096;
inline constexpr qsizetype kHandOffMaxBytes = 1 << 20;

inline constexpr char kHandOffTaken[] = "taken\n";
inline constexpr char kHandOffRefused[] = "refused\n";

// Whether a message can carry the path: absolute, no control character, no
// more bytes than a path has.
bool isHandOffPath(const QString& path);

// The message for the files; nullopt when one of them cannot go in one, or
// they are too many.
std::optional<QByteArray> handOffMessage(const QStringList& files);

struct HandOff {
    // Partial: what came so far can still become a message.
    enum class State { Partial, Whole, Refused };
    State state = State::Partial;
    QStringList files;  // in the order sent; only when Whole
};

// What the bytes received so far make: a whole message is exactly what
// handOffMessage writes for its files, nothing after it. A message is refused
// as soon as its bytes can no longer become one.
HandOff readHandOff(const QByteArray& received);
