/*
 * Chooses between the panel itself and a new scroll area around it, and limits the opening size to
 * the primary screen's free area.
 */
#include "hostWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace {
// `wanted`, or less where the screen's free area is smaller.
QSize onScreen(const QSize& wanted)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Width and height are limited separately: 3000x800 on a free area of 1920x1040 gives
    // 1920x800.
    return screen ? wanted.boundedTo(screen->availableGeometry().size()) : wanted;
}
}

QWidget* velk_hostWindowFor(QWidget* panel, bool scaled)
{
    if (scaled) {
        panel->resize(onScreen(panel->size()));
        return panel;
    }
    auto* window = new QScrollArea;
    window->setObjectName(QStringLiteral("panelWindow"));
    window->setFrameShape(QFrame::NoFrame);
    window->setWidgetResizable(false);
    window->setWidget(panel);
    window->resize(onScreen(panel->size()));
    return window;
}
