// The floor for the tray's idle cost: a bare Qt Widgets program with one tray icon whose picture
// is redrawn every 2 s, as the application's items are.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    int tick = 0;
    auto redraw = [&] {
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.fillRect(QRect(1, 21 - tick % 20, 20, tick % 20 + 1), Qt::black);
        painter.end();
        icon.setIcon(QIcon(pixmap));
        ++tick;
    };
    redraw();
    icon.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, redraw);
    timer.start(2000);
    return QApplication::exec();
}
