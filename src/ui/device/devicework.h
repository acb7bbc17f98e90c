#pragma once
// Device work as the window runs it: one operation at a time, off the
// window's thread, with a progress view that can stop it; the device model
// is read again when it ends.
#include "common/progress.h"

#include <QString>

#include <functional>

class DeviceModel;
class QWidget;

void runDeviceWork(DeviceModel& device, QWidget* owner, const QString& title,
                   const std::function<void(Progress&)>& work);
