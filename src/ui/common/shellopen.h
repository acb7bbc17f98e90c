#pragma once
#include <QString>

class QWidget;

// Opens what shellTarget allows with the desktop's handler, through the
// UI-services seam; anything else is refused, saying why in a box, as is a
// target nothing on the desktop opens. Returns whether it was handed on.
bool shellOpen(const QString& target, QWidget* owner = nullptr);

// A web address from an app's details: http, https and ftp only.
bool openWebAddress(const QString& address);
// A new mail to the address; the address cannot add fields to the mail.
bool openMailAddress(const QString& address);
