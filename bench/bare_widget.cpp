// The bare start the host is held against: a toolkit application that shows
// one widget and quits when its event loop first runs its timers, as the host
// does with --quit-after 0.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
