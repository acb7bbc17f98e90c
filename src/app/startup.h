#pragma once
#include <memory>

class MainWindow;
class QApplication;

// Fonts, translations and the real dialogs for a running program.
void setUpApplication(QApplication& app);

// Start-up up to the shown main window. Null when a directory is still missing
// after the settings dialog: the program then ends with nothing shown or written.
std::unique_ptr<MainWindow> startUp();

// The program: start-up, then the event loop until the main window closes.
int runApplication();
