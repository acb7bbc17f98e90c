#pragma once
// How the window tells the user what taking in an app came to.
#include "intake/appintake.h"

class QWidget;

#include "ui/common/uiservices.h"

// What the box for the outcome of taking in path says: an empty text when
// there is nothing to say (the app was filed, or the user kept the folder).
// settingsFile is named when the favourite could not be written.
struct IntakeMessage {
    QString text;
    QString detail;
    MsgIcon icon = MsgIcon::Critical;
};
IntakeMessage intakeMessage(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile);
// Shows that box, if any.
void showIntakeOutcome(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile, QWidget* owner);

// The favourite chosen was removed meanwhile, by another window or program.
QString favouriteGoneText(const QString& favourite);
void showFavouriteGone(const QString& favourite, QWidget* owner);

// The question before an app folder that is there is updated: its files that
// would get other contents, a few by name ("readme.txt ほか 2 件"). True to update.
bool confirmAppUpdate(const QString& appFolder, const QStringList& files, QWidget* owner);
