/*
 * Creates the Qt application, applies the program's setup to it, and returns the run's exit code.
 */
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setUpApplication(app);
    return runApplication();
}
