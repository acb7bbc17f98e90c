/*
 * Prepares the application and starts the program. SetupApplication sets a font substitute,
 * installs Qt's Japanese translation when it can be loaded, and installs the real UI services.
 * StartUp reads both directories from their ini files and asks for them through the settings
 * dialog when either is missing. It then derives the default icon path and app patterns and builds
 * the main window in a fixed order. Main runs the event loop only when start-up produced a window.
 */
#include "app/startup.h"

#include "app/form1.h"
#include "app/form2.h"
#include "app/qtuiservices.h"
#include "app/windowpos.h"
#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/uiservices.h"
#include "device/pieceif.h"
#include "library/softinfo.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

void SetupApplication(QApplication& app)
{
    // The window was drawn for this Japanese face; IPA's proportional Gothic stands in for it.
    const QString msPGothic = QStringLiteral("ＭＳ Ｐゴシック");
    QFont::insertSubstitutions(msPGothic, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    app.setFont(QFont(msPGothic, 9));

    // Standard buttons and dialogs speak Japanese like the rest of the program.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);

    // The object is static so it outlives this function, because SetUi keeps only a pointer to it.
    static QtUiServices services;
    SetUi(&services);
}

std::unique_ptr<Form1> StartUp()
{
    pceInit();
    // The ini file sits in the program's own directory.
    IniPath = AddSep(ProgramDir()) + QStringLiteral("MOKUREN.INI");
    BaseDir = GetIni(QStringLiteral("MAIN"), QStringLiteral("DIR"), QString(), IniPath);
    // The install directory is read from a different ini file, PieceIniPath.
    PieceDir = GetIni(QStringLiteral("PIECE"), QStringLiteral("DIR"), QString(), PieceIniPath);
    if (BaseDir.isEmpty() || PieceDir.isEmpty()) {
        Form2 settings;
        Ui().execDialog(settings);
        // If the dialog was cancelled or a directory is still empty, no window is created.
        if (BaseDir.isEmpty() || PieceDir.isEmpty())
            return nullptr;
    }
    // PieceDir is used as a prefix with no separator added between it and APP.
    DefIconPath = PieceDir + QStringLiteral("APP") + kSep + QStringLiteral("MENU2") + kSep + QStringLiteral("P.PID");
    NewCurSoft();
    AppPatterns = {QStringLiteral("*.MKI"), QStringLiteral("*.PFS"), QStringLiteral("*.PEX")};

    auto form = std::make_unique<Form1>();
    // The tree, the list and the device files are set up before the window's position, caption and
    // default node are restored and the list is filled.
    form->TV1_Init();
    form->LV1_Init();
    form->GetPieceFiles();
    RestoreWindowPos(form.get(), IniPath, QStringLiteral("WINDOW"));
    SetCaption(form.get(), false);
    form->SelectTreeNode(QStringLiteral("default"));
    form->NowTree = QStringLiteral("default");
    form->GetSoftList(QString());
    form->show();
    return form;
}

int Main()
{
    // The form is kept alive for the whole event loop. When start-up stopped, the program returns
    // 0 without running the loop.
    std::unique_ptr<Form1> form = StartUp();
    if (!form)
        return 0;
    return QApplication::exec();
}
