/*
 * Runs device work under a progress view, with a DeviceModel::Operation held around it.
 */
#include "ui/device/devicework.h"

#include "device/devicemodel.h"
#include "ui/common/progressview.h"

void runDeviceWork(DeviceModel& device, QWidget* owner, const QString& title,
                   const std::function<void(Progress&)>& work)
{
    Progress progress;
    // It lives until runWithProgress returns, so it spans the whole work.
    const DeviceModel::Operation operation(device, &progress);
    runWithProgress(owner, title, progress, [&] { work(progress); });
}
