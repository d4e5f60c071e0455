#pragma once
// The facility's navigation service for the host's workstation: it watches
// the navigation device at the workstation's index and opens the panel each
// request names in a window of its own, targeted at the instance. A second
// request for a window that is open brings that window back to the front.
//
// Thread contract: the comms client calls cccInfoRevertive on its own
// thread; the request is handed to the thread this object lives on, where
// every window is made, shown and deleted. The destructor unregisters
// first, which returns once no call is in progress, so nothing arrives
// afterwards.

#include "navigationRequest.h"
#include "velk_shim_loader.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWidgetList>

class hostNavigation : public QObject, public IccClientCallback
{
    Q_OBJECT

public:
    explicit hostNavigation(int workstation, QObject* parent = nullptr);
    ~hostNavigation() override;

    // Starts listening to the navigation device.
    void start();

    // The windows open now, oldest first.
    QWidgetList windows() const;

signals:
    // A new window and the controls on it, for whoever listens to notifications.
    void opened(QWidget* window, const QWidgetList& controls);

private:
    void cccInfoRevertive(int device, int index, const char* text) override;
    void serve(const QString& text);

    velk_dll_client_shim* m_shim; // process-wide, never freed here
    const int m_workstation;
    bool m_started = false;
    // By kind and instance; each window deletes itself when it is closed,
    // and those still open go with this object.
    QHash<QString, QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_order;
};
