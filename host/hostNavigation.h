#pragma once
// The facility's navigation service for the host's workstation: it watches
// the navigation device at the workstation's index and opens the panel each
// request names in a window of its own, targeted at the instance. A second
// request for a window that is open brings that window back to the front.
//
// While it runs it claims the index: the navigation device's GPI of the
// index is on, so that a facility service knows a host serves it (and does
// not answer for it, facility/navigationDriver). A claim that is switched
// off meanwhile, by a new run of the service or by another host of the same
// workstation that ended, is switched on again. A host that ends without
// running its destructor leaves its claim on.
//
// Thread contract: the comms client calls cccInfoRevertive and
// cccGpiRevertive on its own thread; a request is handed to the thread this
// object lives on through m_requests under m_requestsLock (a queued call
// then takes them), where every window is made, shown and deleted, and a
// claim is renewed from the comms thread at once. The destructor unregisters
// first, which returns once no call is in progress, so nothing arrives
// afterwards; then it gives up the claim.

#include "navigationRequest.h"
#include "velk_shim_loader.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWidgetList>
#include <atomic>
#include <mutex>
#include <vector>

class hostNavigation : public QObject, public IccClientCallback
{
    Q_OBJECT

public:
    explicit hostNavigation(int workstation, QObject* parent = nullptr);
    ~hostNavigation() override;

    // Starts listening to the navigation device and claims the index.
    void start();

    // The windows open now, oldest first.
    QWidgetList windows() const;

signals:
    // A new window and the controls on it, for whoever listens to notifications.
    void opened(QWidget* window, const QWidgetList& controls);

private:
    void cccInfoRevertive(int device, int index, const char* text) override;
    void cccGpiRevertive(int device, int index, bool state) override;
    void serve(const QString& text);

private slots:
    void serveRequests();

private:

    velk_dll_client_shim* m_shim; // process-wide, never freed here
    const int m_workstation;
    bool m_started = false;
    std::atomic<bool> m_claiming{false}; // read on the comms thread
    std::mutex m_requestsLock;
    std::vector<std::string> m_requests; // from the comms thread, in order
    // By kind and instance; each window deletes itself when it is closed,
    // and those still open go with this object.
    QHash<QString, QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_order;
};
