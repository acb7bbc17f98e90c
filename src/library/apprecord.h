#pragma once
// One app as read from its install file.
#include "library/lazyicon.h"

#include <QString>

#include <memory>

// What only an info file tells of an app.
struct AppInfo {
    QString version;
    QString bios;         // the BIOS version the app asks for, as written
    QString comment;      // line breaks as CR LF
    QString readme;       // full path, or empty
    QString author;
    QString url;
    QString email;
    QString updated;
};

struct AppRecord {
    QString key;          // full path of the app's executable image without its extension
    QString installFile;  // the file a favourite stores: info file, file-set list or image
    QString title;
    LazyIcon icon;        // 32 x 32

    // Empty fields for an app read from a list or an image alone.
    const AppInfo& info() const
    {
        static const AppInfo none;
        return info_ ? *info_ : none;
    }
    void setInfo(AppInfo info) { info_ = std::make_shared<const AppInfo>(std::move(info)); }

private:
    // Apart, and only where there is one: a library of thousands of records
    // mostly read from lists and images keeps eight empty strings fewer each.
    std::shared_ptr<const AppInfo> info_;
};

// What the app list shows for the app: its title, or its install file's name
// when the title is empty (the title itself stays empty everywhere else).
QString listTitleOf(const AppRecord& app);
