#pragma once
// Base class of hosted controls and of panels.

#include <QWidget>
#include <QWidgetList>
#include "velk_captionTarget.h"

// The comms timer base of hosted controls.
class velk_client_timer
{
public:
    virtual ~velk_client_timer() = default;

protected:
    virtual void ccTimerCallback(int /*id*/) {}
};

class velk_client_runtime : public QWidget, public velk_captionTarget, public velk_client_timer
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    explicit velk_client_runtime(QWidget* parent = nullptr, const char* name = nullptr,
                                 Qt::WindowFlags flags = {});
    ~velk_client_runtime() override;

    // A caption without "=" sets the window title; "instance=" goes on to
    // every control of the panel, in order; other commands are ignored here.
    void setCaption(QString& command) override;

    // The controls on this panel, in creation order.
    QWidgetList widgetList() const;

signals:
    void notify(QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
