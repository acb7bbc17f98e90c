#pragma once
// How the window tells the user what taking in an app came to.
#include "intake/appintake.h"

class QWidget;

// The box for the outcome of taking in path, if any: nothing when the app was
// filed. settingsFile is named when the favourite could not be written.
void showIntakeOutcome(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile, QWidget* owner);

// The favourite chosen was removed meanwhile, by another window or program.
void showFavouriteGone(const QString& favourite, QWidget* owner);

// The question before an app folder that is there is updated: its files that
// would get other contents, a few by name ("readme.txt ほか 2 件"). True to update.
bool confirmAppUpdate(const QString& appFolder, const QStringList& files, QWidget* owner);
