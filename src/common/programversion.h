#pragma once
// The program's name and version, as its caption, --version and the package say them.
#include "common/versionnumber.h"

#include <QString>

// The program's name: the title of its boxes and the start of its caption.
inline const QString kAppTitle = QStringLiteral("MOKUREN");

struct ProgramVersion {
    int major = kVersionMajor;
    int minor = kVersionMinor;
    int revision = 0;
};
inline constexpr ProgramVersion kVersion{};

// "0.21": what --version prints and the package carries.
QString versionNumberText();

// "MOKUREN Ver 0.21", with " β<revision>" for a pre-release.
QString captionText(bool preRelease);
