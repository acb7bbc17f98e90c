#pragma once
#include <QString>

class QWidget;

// Opens a folder, a document, a web address (http, https, ftp) or a "mailto:"
// address with the desktop's handler. Never starts a program: a program (by
// its type, not its execute bit), a missing file or another kind of address
// is refused, saying why. Returns whether it was handed on.
bool shellOpen(const QString& target, QWidget* owner = nullptr);

// A web address from an app's details: http, https and ftp only.
bool openWebAddress(const QString& address);
// A new mail to the address; the address cannot add fields to the mail.
bool openMailAddress(const QString& address);
