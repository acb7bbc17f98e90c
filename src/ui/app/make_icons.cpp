// Build tool: writes the program's icon as PNG files for the desktop's icon theme.
//   make-icons OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/apps/mokuren.png for each size
#include "ui/app/appicon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");  // a build machine need not have a display
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: make-icons OUTDIR SIZE...\n", stderr);
        return 2;
    }
    for (const QString& sizeText : args.mid(2)) {
        const int size = sizeText.toInt();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        if (size <= 0 || !QDir().mkpath(folder) || !paintAppIcon(size).save(folder + QStringLiteral("/mokuren.png"))) {
            std::fprintf(stderr, "make-icons: cannot write the %s icon in %s\n", sizeText.toLocal8Bit().constData(),
                         folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
