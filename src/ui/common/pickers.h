#pragma once
// The folder browser and the open-file dialog shared by the settings dialog
// and the app intake.
#include <QString>
#include <QStringList>

class QWidget;

// The chosen folder (native separators, no trailing separator unless a root), or empty.
QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);

enum class PickMode { Open, Save };

// filter is "description|patterns|description|patterns", patterns separated by
// ";" (the form the settings keep). The chosen file's full path, or empty when
// cancelled.
QString pickFile(const QString& filter, PickMode mode, const QString& initialPath, QWidget* owner);

// Several files to open (full paths), none when cancelled.
QStringList pickFiles(const QString& filter, QWidget* owner);

// The filter text in Qt's "Description (*.a *.b);;..." form.
QString qtFilterFrom(const QString& filter);
