#include "ui/app/startup.h"

#include "ui/app/appicon.h"
#include "ui/app/instance.h"
#include "ui/app/mainwindow.h"
#include "ui/app/qtuiservices.h"
#include "ui/app/settingsdialog.h"
#include "ui/app/windowpos.h"
#include "common/readscope.h"
#include "common/settings.h"
#include "ui/common/uiservices.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

void setUpFonts(QApplication& app)
{
    // The window was drawn for this Japanese face; IPA's proportional Gothic stands in for it.
    const QString msPGothic = QStringLiteral("ＭＳ Ｐゴシック");
    QFont::insertSubstitutions(msPGothic, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    app.setFont(QFont(msPGothic, 9));
}

void setUpApplication(QApplication& app)
{
    setUpFonts(app);

    // Standard buttons and dialogs speak Japanese like the rest of the program.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);

    app.setWindowIcon(appIcon());
    app.setDesktopFileName(QStringLiteral("mokuren"));

    // On a platform without a screen (offscreen, minimal) nobody can ever
    // answer a box: what it would say goes to stderr, with its default answer.
    static QtUiServices services;
    static UnattendedUiServices nobody;
    const QString platform = QGuiApplication::platformName();
    const bool screenless = platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal");
    setUiServices(screenless ? static_cast<UiServices*>(&nobody) : &services);
}

std::unique_ptr<MainWindow> startUp()
{
    std::unique_ptr<MainWindow> window;
    {
        // Start-up's settings reads, the window placement's among them, share one look at each file.
        ReadScope scope;
        Settings settings = readSettings();
        if (settings.baseDir.isEmpty() || settings.pieceDir.isEmpty()) {
            SettingsDialog dialog(settings);
            uiServices().execDialog(dialog);
            if (dialog.confirmed())
                settings = *dialog.confirmed();
            // Still without both folders: the program ends at once, nothing shown or written.
            if (settings.baseDir.isEmpty() || settings.pieceDir.isEmpty())
                return nullptr;
        }
        settings.defaultIconPath = defaultIconPathFor(settings.pieceDir);

        window = std::make_unique<MainWindow>(settings);
        window->populate();
        window->restorePlacement();
        window->setCaption(false);
        window->show();
    }
    // A settings file brought from another machine: its favourites are offered
    // a move here, past start-up's one look: the question may stay open while
    // the file changes elsewhere, and the move applies to the file as it is then.
    window->offerCarryOver(false);
    return window;
}

bool saveScreenshot(QWidget* window, const QString& file)
{
    // Whatever is still queued (layout, the list's first paint) goes first.
    QCoreApplication::processEvents();
    return window->grab().save(file, "PNG");
}

void connectHandOffs(InstanceServer& instance, MainWindow& window)
{
    QObject::connect(&instance, &InstanceServer::filesHanded, &window, &MainWindow::takeFilesFromDesktop);
    QObject::connect(&instance, &InstanceServer::handOffRefused, &window, &MainWindow::tellHandOffRefused);
}

int runApplication(const QString& screenshotFile, const QStringList& files)
{
    // Taking a picture, nothing may wait for an answer: what a box would say
    // goes to stderr. Nor does it take part in the session: it takes no files
    // and never waits on a window that runs.
    static UnattendedUiServices unattended;
    const bool picture = !screenshotFile.isEmpty();
    InstanceServer instance;
    if (picture) {
        setUiServices(&unattended);
    } else {
        // Before any settings are read: two starts at once make one window.
        switch (joinSession(instance, files)) {
        case Joined::Window: break;
        case Joined::HandedOver: return 0;
        case Joined::Refused:
            std::fputs("mokuren: the window that runs could not read the files handed to it\n", stderr);
            return 1;
        case Joined::Unanswered:
            std::fputs("mokuren: the window that runs did not answer; it may still take the files\n", stderr);
            return 1;
        }
    }
    // What other starts hand over while this one starts up (the first-run
    // dialog may be open a while) waits for the window.
    QStringList early;
    bool earlyRefused = false;
    auto waiting = std::make_unique<QObject>();
    QObject::connect(&instance, &InstanceServer::filesHanded, waiting.get(),
                     [&early](const QStringList& handed) { early += handed; });
    QObject::connect(&instance, &InstanceServer::handOffRefused, waiting.get(), [&earlyRefused] { earlyRefused = true; });
    std::unique_ptr<MainWindow> window = startUp();
    waiting.reset();
    if (!window)
        return unattended.told() ? 1 : 0;
    if (!picture) {
        connectHandOffs(instance, *window);
        // Its own files and those handed meanwhile, as one batch.
        const QStringList all = files + early;
        QTimer::singleShot(0, window.get(), [&window, all, earlyRefused] {
            if (earlyRefused)
                window->tellHandOffRefused();
            if (!all.isEmpty())
                window->takeFilesFromDesktop(all);
        });
    } else {
        QTimer::singleShot(0, window.get(), [&window, screenshotFile] {
            const bool saved = saveScreenshot(window.get(), screenshotFile);
            if (!saved)
                std::fprintf(stderr, "mokuren: cannot save the picture as %s\n",
                             screenshotFile.toLocal8Bit().constData());
            window->close();
            QCoreApplication::exit(saved && !unattended.told() ? 0 : 1);
        });
    }
    return QApplication::exec();
}
