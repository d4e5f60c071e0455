#include "velk_modalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QWidget* shownNow()
{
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
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* widget = shownNow();
        if (widget && widget->isVisible() && matches(widget)) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            action(widget);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            ADD_FAILURE() << "the expected dialog did not appear within " << timeoutMs << " ms";
            closeWhatIsOpen();
        }
    });
    poll->start();
}

void velk_whenShown(const char* className, const std::function<void(QWidget*)>& action, int timeoutMs)
{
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
