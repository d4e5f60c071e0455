/*
 * Resizes a panel's controls in step with the panel, by watching its resize events. follow()
 * computes from the geometry and font that add() recorded, not from the current ones, so rounding
 * does not build up over many resizes. A control must therefore be added while the panel still has
 * its built size.
 */
#include "panelCanvasScaler.h"

#include "panelFile.h"

#include <QEvent>
#include <QWidget>

QFont velk_scaledFont(const QFont& font, double factor)
{
    QFont scaled = font;
    if (factor <= 0)
        return scaled;
    // A QFont holds its size either in points or in pixels, and the other one reads -1; the unit
    // in use is kept.
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return scaled;
}

panelCanvasScaler::panelCanvasScaler(QWidget* panel, bool scaleFonts)
    : QObject(panel), m_panel(panel), m_builtSize(panel->size()), m_scaleFonts(scaleFonts)
{
    panel->installEventFilter(this);
}

void panelCanvasScaler::add(QWidget* control)
{
    m_controls.append({control, control->geometry(), control->font()});
}

bool panelCanvasScaler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        follow();
    // False lets the panel handle its own resize event as usual.
    return false;
}

void panelCanvasScaler::follow()
{
    if (m_builtSize.width() <= 0 || m_builtSize.height() <= 0)
        return;
    // A panel built at 400 x 300 and now 800 x 300 gives rx 2 and ry 1: a control at x 10 with
    // width 80 moves to x 20 with width 160, while its height and font stay.
    const double rx = double(m_panel->width()) / m_builtSize.width();
    const double ry = double(m_panel->height()) / m_builtSize.height();
    for (const placement& p : m_controls) {
        if (!p.control)
            continue;
        const QRect& g = p.geometry;
        p.control->setGeometry(velk_panelRect(g.x() * rx, g.y() * ry, g.width() * rx, g.height() * ry));
        if (m_scaleFonts)
            p.control->setFont(velk_scaledFont(p.font, ry));
    }
}
