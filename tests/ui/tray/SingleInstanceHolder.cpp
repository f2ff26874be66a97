// A copy of the application reduced to its single-instance part, for tests that need the running
// copy in another process (so it can be killed): `single_instance_holder <directory>` prints
// "held" once it holds the lock and listens, then "reopen" for every reopen it is asked for.
#include <QCoreApplication>
#include <cstdio>

#include "ui/SingleInstance.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    vantelo::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.acquire() || !instance.listening()) return 3;
    QObject::connect(&instance, &vantelo::SingleInstance::reopenRequested, [] {
        std::fputs("reopen\n", stdout);
        std::fflush(stdout);
    });
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
