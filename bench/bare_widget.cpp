// The bare start the host is held against: a toolkit application that shows
// one widget and quits when its event loop first runs its timers, as the host
// does with --quit-after 0. With --text the widget shows a line of text, so
// that the start includes what every panel with text pays once: the first
// font engine and the first text laid out.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QWidget window;
    window.resize(640, 480);
    if (withText)
        (new QLabel(QStringLiteral("VIDEO ROUTER"), &window))->move(16, 16);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
