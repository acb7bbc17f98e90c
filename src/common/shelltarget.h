#pragma once
// What the shell's "open" may be handed: a folder, a document, a web address
// (http, https, ftp) or a "mailto:" address; never a program (by its type, not
// its execute bit), a missing file or another kind of address. Deciding only:
// the opening and telling the user are the caller's.
#include <QString>
#include <QUrl>

struct ShellTarget {
    enum class Refusal { None, Missing, Program, NotAnAddress };
    QUrl url;  // what to open when refusal is None
    Refusal refusal = Refusal::None;
};
ShellTarget shellTarget(const QString& target);

// A web address from an app's details: http, https and ftp only; an invalid
// URL otherwise.
QUrl webAddressUrl(const QString& address);
// A new mail to the address; the address cannot add fields to the mail. An
// invalid URL for an empty address.
QUrl mailAddressUrl(const QString& address);
