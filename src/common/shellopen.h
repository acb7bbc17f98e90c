#pragma once
#include <QString>

// Opens a folder, a document, a web address (http, https, ftp) or a "mailto:"
// address with the desktop's handler. Never starts a program: anything else,
// and any executable file, is refused. Returns whether it was handed on.
bool shellOpen(const QString& target);

// A web address from an app's details: http, https and ftp only.
bool openWebAddress(const QString& address);
// A new mail to the address; the address cannot add fields to the mail.
bool openMailAddress(const QString& address);
