#pragma once
// The folder browser and the open-file dialog shared by the settings dialog
// and the app intake.
#include <QString>

class QWidget;

// The chosen folder (native separators, no trailing separator unless a root), or empty.
QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);

// Kaku is the common dialog's filter: "description|patterns|description|patterns",
// patterns separated by ";". iomode "OPEN" shows an open dialog, anything else a
// save dialog. The chosen file's full path, or empty when cancelled.
QString pickFile(const QString& Kaku, const QString& iomode, const QString& N, QWidget* hwnd);

// The filter text in Qt's "Description (*.a *.b);;..." form.
QString qtFilterFromCommonDialog(const QString& Kaku);
