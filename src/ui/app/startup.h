#pragma once
#include <QString>
#include <QStringList>

#include <memory>

class InstanceServer;
class MainWindow;
class QApplication;
class QWidget;

// The program's face and size, for every window.
void setUpFonts(QApplication& app);
// Fonts, translations and the real dialogs for a running program.
void setUpApplication(QApplication& app);

// Start-up up to the shown main window. Null when a directory is still missing
// after the settings dialog: the program then ends with nothing shown or written.
std::unique_ptr<MainWindow> startUp();

// Starts up and runs until the window closes. With a screenshot file, saves a
// picture of the filled main window there and ends (1 when it cannot be saved).
// Files are taken in as アプリの追加 takes them: by a window that runs
// already, or that another start is just opening, when there is one (this
// process then ends), else by this one's.
int runApplication(const QString& screenshotFile = QString(), const QStringList& files = {});
// What later starts hand over comes to the window.
void connectHandOffs(InstanceServer& instance, MainWindow& window);
// The window as it is drawn now, as a PNG file.
bool saveScreenshot(QWidget* window, const QString& file);
