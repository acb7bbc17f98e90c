#pragma once
// Which names a favourite may carry. A favourite is a section of the settings
// file: its name must come back from the file as it went in, and must not be
// one of the program's own sections.
#include <QString>
#include <QStringList>

// A name that reads as a number as a whole: digits with an optional sign,
// decimal point and exponent, blanks around it ignored; full-width digits count.
bool readsAsNumber(const QString& name);

// Why the name cannot be a favourite beside the others; empty when it can.
// Exact duplicates are the caller's own check.
QString favouriteNameProblem(const QString& name, const QStringList& others);

inline const QString kNumericNameText = QStringLiteral("お気に入り名は数値のみでの登録は出来ません");
inline const QString kDuplicateNameText = QStringLiteral("既にそのお気に入り名は登録されています");
