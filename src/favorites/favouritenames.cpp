/*
 * Checks a candidate favourite name against the rules a settings-file section name must meet. It
 * returns the message for the first rule that fails, or an empty string when the name passes.
 */
#include "favorites/favouritenames.h"

#include "common/cp932.h"
#include "common/inidocument.h"
#include "common/settingkeys.h"

#include <QRegularExpression>

bool readsAsNumber(const QString& name)
{
    // E.g. "12", " -3.5e2 " and ".5" match; "1a" and "1.2.3" do not.
    static const QRegularExpression number(QStringLiteral(R"(^[ \t]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[ \t]*$)"));
    // Full-width digits, signs and points read as their ASCII forms, as they do on Japanese Windows.
    return number.match(name.normalized(QString::NormalizationForm_KC)).hasMatch();
}

QString favouriteNameProblem(const QString& name, const QStringList& others)
{
    const QStringList& reserved = settingkeys::kOwnSections;
    if (readsAsNumber(name))
        return kNumericNameText;
    for (const QString& own : reserved)
        if (IniDocument::sameName(name, own))
            return QStringLiteral("「%1」は設定ファイルが使う名前のため、お気に入り名に出来ません").arg(name);
    // A bracket would end the section header and a line break would split it, so neither could be
    // read back.
    if (name.contains(u'[') || name.contains(u']') || name.contains(u'\t') || name.contains(u'\r') ||
        name.contains(u'\n'))
        return QStringLiteral("お気に入り名に [ ] やタブ、改行は使えません");
    // Callers pass a non-empty name, as front() and back() need.
    if (name.front().isSpace() || name.back().isSpace())
        return QStringLiteral("お気に入り名の前後に空白は使えません");
    if (!cp932::holds(name))
        return QStringLiteral("「%1」にはシフトJISにない文字があるため、お気に入り名に出来ません").arg(name);
    if (!IniDocument::canWriteSection(name))
        return QStringLiteral("この名前は設定ファイルに書き込めません");
    // A name in others that is the same text is skipped here; only a different spelling that
    // sameName matches is reported, with that spelling.
    for (const QString& other : others)
        if (other != name && IniDocument::sameName(other, name))
            return QStringLiteral("大文字と小文字だけが違うお気に入り名は登録出来ません（%1）").arg(other);
    return {};
}
