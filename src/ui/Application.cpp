#include "ui/Application.h"

#include <QApplication>

#include "ui/AppDelegate.h"
#include "ui/QuitOnSignal.h"

namespace vantelo {

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Vantelo");
    QApplication::setApplicationName("Vantelo");
    // A tray program keeps running with every window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QuitOnSignal quitOnSignal;
    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    return 0;
}

}  // namespace vantelo
