/*
 * Polls for the popup or modal widget on top from timers owned by the application, since a
 * dialog's exec blocks its caller but still delivers timer events. A timer ends by acting on a
 * match, by failing the test at its deadline, or by being found by its object name and dropped.
 */
#include "velk_modalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

QWidget* shownNow()
{
    // The popup goes first: a menu opened from a modal dialog is what takes the input then.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

void closeWhatIsOpen()
{
    QWidget* open = shownNow();
    if (auto* dialog = qobject_cast<QDialog*>(open))
        dialog->reject();
    else if (open)
        open->close();
}

} // namespace

void velk_whenShown(const std::function<bool(QWidget*)>& matches, const std::function<void(QWidget*)>& action,
                    int timeoutMs)
{
    auto* poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("velk_whenShown"));
    QElapsedTimer clock;
    clock.start();
    poll->setInterval(10);
    // The lambda holds copies, as it runs after this call has returned; the copied clock still
    // counts from the set-up.
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* widget = shownNow();
        if (widget && widget->isVisible() && matches(widget)) {
            // Stopped before the action, which may run an event loop of its own where another tick
            // would call it twice.
            poll->stop();
            poll->deleteLater();
            action(widget);
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "the expected dialog did not appear within " << timeoutMs << " ms";
            closeWhatIsOpen();
        }
    });
    poll->start();
}

void velk_dropUnusedHandlers()
{
    for (QTimer* poll : qApp->findChildren<QTimer*>(QStringLiteral("velk_whenShown"), Qt::FindDirectChildrenOnly)) {
        if (poll->isActive())
            std::fprintf(stderr, "velk_whenShown: a handler for a dialog that never appeared is dropped\n");
        poll->stop();
        poll->deleteLater();
    }
}

void velk_whenShown(const char* className, const std::function<void(QWidget*)>& action, int timeoutMs)
{
    // A copy of the characters, for the caller's pointer need not last until the dialog appears.
    const QByteArray name(className);
    velk_whenShown([name](QWidget* widget) { return widget->inherits(name.constData()); }, action, timeoutMs);
}

void velk_keepScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(VELK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name + QLatin1String(".png");
    EXPECT_TRUE(widget->grab().save(file, "PNG")) << file.toStdString();
}
