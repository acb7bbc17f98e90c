#pragma once
// How the window tells the user what a device workflow did: the message boxes
// for its outcome, with the device's own error texts.
#include "device/deviceops.h"
#include "device/sendcheck.h"
#include "transfer/appsend.h"

class QWidget;

// What the user can do about a failed device request, for under its text;
// empty when nothing they do would help.
QString deviceAdvice(const DeviceResult& result);
// The same for a send the checks held back.
QString sendCheckAdvice(const SendCheck& check);
// A failed device request's box: its text, then what to do.
void showDeviceFailure(const QString& text, const DeviceResult& result, QWidget* owner);

// A refused send names the file and why; each failed file gets a box (a
// device error alone, anything else with the file's path).
void showSendOutcome(const TransferOutcome& outcome, QWidget* owner);

// Device errors (above 1000) each get a box, with the device file's name when
// withNames; a missing file or a lost device shows nothing here, the refreshed
// panel tells.
void showDeleteOutcome(const TransferOutcome& outcome, bool withNames, QWidget* owner);

// A run the user stopped: what was done and what was not, by name.
void showStoppedOutcome(const TransferOutcome& outcome, bool sending, QWidget* owner);
// キャンセル came too late: the run went to its end all the same; says so and what it did.
void showEndedBeforeStop(const TransferOutcome& outcome, bool sending, QWidget* owner);
// A send of an app the user stopped: what it took back and what it had replaced.
void showSendAppStopped(const SendAppOutcome& outcome, QWidget* owner);
