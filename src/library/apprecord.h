#pragma once
// One app as read from its install file.
#include "library/lazyicon.h"

#include <QString>

struct AppRecord {
    QString key;          // full path of the app's executable image without its extension
    QString installFile;  // the file a favourite stores: info file, file-set list or image
    QString title;
    QString version;
    QString bios;         // the BIOS version the app asks for, as written
    QString comment;      // line breaks as CR LF
    QString readme;       // full path, or empty
    QString author;
    QString url;
    QString email;
    QString updated;
    LazyIcon icon;        // 32 x 32
};

// What the app list shows for the app: its title, or its install file's name
// when the title is empty (the title itself stays empty everywhere else).
QString listTitleOf(const AppRecord& app);
