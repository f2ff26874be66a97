#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace vantelo::test {

// One QCoreApplication for the whole test executable, created on first use.
inline QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Points every QSettings of this process at a private folder for as long as it lives, so no
// test ever reads or writes the user's settings.
class TempSettings {
public:
    TempSettings() {
        qtApp();
        ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dir_.path()));
    }
    std::filesystem::path file() const { return dir_ / "Vantelo/Vantelo.conf"; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

// Runs the event loop until `done` holds or the time is up.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

}  // namespace vantelo::test
