#include "ui/Application.h"

#include <malloc.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/AppDelegate.h"
#include "ui/QuitOnSignal.h"
#include "ui/SingleInstance.h"
#include "ui/theme/Accessibility.h"

namespace vantelo {

int runApplication(int argc, char** argv) {
    // One malloc arena for every thread: the history is decoded on the receive thread (and a
    // helper while restoring) but lives for fifteen minutes, so per-thread arenas would each keep
    // their own partly used pages. Nothing here allocates fast enough to contend for the lock.
    ::mallopt(M_ARENA_MAX, 1);
    if (auto platform = preferredPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                          std::getenv("DISPLAY"))) {
        ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Vantelo");
    QApplication::setApplicationName("Vantelo");
    // A tray program keeps running with every window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the accessibility bridge asks for the first interface.
    installAccessibility();

    // A second launch brings the running copy forward and ends before it starts anything.
    SingleInstance instance;
    if (!instance.acquire()) {
        if (instance.heldByAnotherCopy() && instance.askRunningCopyToReopen()) return 0;
        std::fprintf(stderr, "Vantelo: %s\n", instance.refusal().c_str());
        return 1;
    }

    QuitOnSignal quitOnSignal;
    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    return 0;
}

}  // namespace vantelo
