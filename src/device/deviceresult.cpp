/*
 * Maps the device library's numeric codes onto a result kind and a refusal reason, and turns
 * results into the user's message text. fromCode matches named codes first and only then sorts the
 * rest by range. deviceResultText falls back on deviceErrorText for the device's own errors.
 */
#include "device/deviceresult.h"

#include "device/linkprotocol.h"

#include <QStringList>

DeviceResult DeviceResult::noDevice() { return fromCode(devlink::kNoDevice); }

DeviceResult DeviceResult::fromCode(int code, bool fileAsked)
{
    switch (code) {
    case 0: return {};
    case devlink::kNoDevice: return {Kind::NoDevice, Refusal::None, code};
    case devlink::kPcWriteFailed: return {Kind::PcWriteFailed, Refusal::None, code};
    case devlink::kConnectionLost: return {Kind::LinkLost, Refusal::None, code};
    case devlink::kTimeout: return {Kind::NoAnswer, Refusal::None, code};
    case devlink::kReplyUnreadable:
    case devlink::kListingUnreadable: return {Kind::Unreadable, Refusal::None, code};
    case devlink::kStopped: return {Kind::Stopped, Refusal::None, code};
    case devlink::kFull: return {Kind::Refused, Refusal::Full, code};
    case devlink::kDirectoryFull: return {Kind::Refused, Refusal::NoEntryFree, code};
    case devlink::kBadName: return {Kind::Refused, Refusal::BadName, code};
    // A plain failure means a missing file only when the request named one; otherwise it falls
    // through to the range tests below, like an unknown code.
    case devlink::kFailure:
        if (fileAsked)
            return {Kind::Refused, Refusal::NoSuchFile, code};
        break;
    default: break;
    }
    // Named codes are matched before this test, so one above 1000 with its own case keeps its
    // kind. Any other code above 1000 is an Other refusal, and the rest are plain failures.
    if (code > 1000)
        return {Kind::Refused, Refusal::Other, code};
    return {Kind::Failed, Refusal::None, code};
}

QString deviceErrorText(const DeviceResult& result)
{
    if (!result.isDeviceError())
        return {};
    static const QStringList texts = {QString(),
                                      QStringLiteral("タイムアウト"),
                                      QStringLiteral("BIOSのバージョンが違う"),
                                      QString(),
                                      QString(),
                                      QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"),
                                      QStringLiteral("PFFS のディレクトリが一杯でファイルを書き込めない"),
                                      QStringLiteral("PFFS のファイル名が不正")};
    // The list is indexed by code minus 1000: 1005 gives the full-storage text, while 1003, 1004
    // and any code past the end give an empty string. Index 0 is never reached, as a device error
    // is above 1000.
    return texts.value(result.code() - 1000);
}

QString deviceResultText(const DeviceResult& result)
{
    if (result.isDeviceError()) {
        const QString text = deviceErrorText(result);
        return text.isEmpty() ? QStringLiteral("P/ECEのエラー (%1)").arg(result.code()) : text;
    }
    switch (result.kind()) {
    case DeviceResult::Kind::NoDevice: return QStringLiteral("P/ECEが接続されていません");
    case DeviceResult::Kind::PcWriteFailed:
        return QStringLiteral("PCのファイルに書き込めませんでした（ディスクの空きを確かめて下さい）");
    case DeviceResult::Kind::LinkLost: return QStringLiteral("P/ECEとの接続が切れました（ケーブルを確かめて下さい）");
    case DeviceResult::Kind::Unreadable:
        return result.code() == devlink::kListingUnreadable
                   ? QStringLiteral("P/ECEの一覧を読めませんでした（一覧の形が正しくありません）")
                   : QStringLiteral("P/ECEの答えを読めませんでした（答えの形が正しくありません）");
    case DeviceResult::Kind::Stopped: return QStringLiteral("中止しました");
    default: return QStringLiteral("P/ECEとの転送に失敗しました (%1)").arg(result.code());
    }
}
