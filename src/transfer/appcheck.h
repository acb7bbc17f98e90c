#pragma once
// An app from the library against the device as last read: whether it can be
// sent, and how much of it the device already holds.
#include "device/devicesnapshot.h"
#include "device/sendcheck.h"

struct AppFileSet;

// The app (its file set as read, and the BIOS it asks for) against the device.
// Without a device the check says so, not that the BIOS or the room falls
// short; its files can still be found wanting.
SendCheck checkAppSend(const AppFileSet& files, const QString& appBios, const DeviceSnapshot& device);

// How much of an app the device holds: each file by the name it is sent
// under, with the same size.
enum class OnDevice { None, Some, All };
OnDevice appOnDevice(const AppFileSet& files, const DeviceSnapshot& device);
