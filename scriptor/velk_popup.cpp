#include "velk_popup.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWidgetAction>

velk_popup::velk_popup(QWidget* parent, QWidget* content)
    : QMenu(parent)
{
    // No frame: paintEvent draws none. The margin around the panel shows the
    // palette's window colour, filled before each paint.
    setContentsMargins(10, 10, 10, 10);
    setAutoFillBackground(true);
    connect(this, &QMenu::aboutToHide, this, &velk_popup::aboutToHide);
    if (content)
        setContent(content);
}

velk_popup::~velk_popup()
{
    // Going down takes the holder and the panel with it; that is no reason
    // to hide or to close.
    disconnect(this, &QMenu::aboutToHide, nullptr, nullptr);
    if (m_content)
        disconnect(m_content, nullptr, this, nullptr);
}

void velk_popup::setContent(QWidget* content)
{
    connect(content, &QObject::destroyed, this, &velk_popup::childDestroyed);
    clear();
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_item = new QWidgetAction(this);
    m_item->setDefaultWidget(holder);
    addAction(m_item);
    m_content = content;
    popup(QCursor::pos());
}

void velk_popup::aboutToHide()
{
    // The menu keeps its item until it goes itself: clearing it now would
    // delete the panel at once, maybe under a control that is still
    // delivering a notification.
    if (m_content)
        m_content->deleteLater();
    m_content = nullptr;
    emit hiding();
}

void velk_popup::childDestroyed()
{
    m_content = nullptr; // it is going; nothing of it may be touched
    if (isVisible())
        hide();
}

void velk_popup::mousePressEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint())) {
        QMenu::mousePressEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The toolkit's own replay posts the press, which comes after the
    // release that the popup's grab already took: the click would be lost.
    // The whole click goes to what lies under the mouse instead.
    setAttribute(Qt::WA_NoMouseReplay);
    QMenu::mousePressEvent(event);
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target->window() == this || QApplication::activePopupWidget())
        return;
    QWindow* window = target->window()->windowHandle();
    if (!window)
        return;
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), button, buttons, modifiers);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), button, buttons & ~button, modifiers);
    QCoreApplication::sendEvent(window, &release);
}

void velk_popup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state = QStyle::State_Enabled;
    style()->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &option, &painter, this);
}
