#pragma once
// How the window tells the user what taking in an app came to.
#include "favorites/appintake.h"

class QWidget;

// The box for the outcome of taking in path, if any: nothing when the app was
// filed. settingsFile is named when the favourite could not be written.
void showIntakeOutcome(const IntakeOutcome& outcome, const QString& path, const QString& settingsFile, QWidget* owner);
