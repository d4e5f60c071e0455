/*
 * Collects clear passwords from the controls' "return=all" replies and turns them into text for
 * messages. The finder's result feeds the place list, which in turn feeds the debug line; both
 * name control and key and leave the password out.
 */
#include "panelPasswords.h"

#include "velk_captionTarget.h"
#include "velk_secret.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

QList<panelClearPassword> panelClearPasswords(const QWidgetList& controls)
{
    QList<panelClearPassword> found;
    for (QWidget* control : controls) {
        const QString query = QStringLiteral("return=all");
        QString reply = query;
        // A control that leaves the query text unchanged has not answered, so it is passed over
        // like a null one or one that takes no commands.
        if (!control || !velk_sendCaption(control, reply) || reply == query)
            continue;
        for (const QString& line : reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            for (const QLatin1String key : {QLatin1String("Password"), QLatin1String("Password_reserve")}) {
                // With "=" in the prefix, a "Password_reserve=" line does not match the key
                // "Password".
                const QString prefix = key + QLatin1Char('=');
                if (line.startsWith(prefix) && velk_isClearPassword(line.mid(prefix.size())))
                    found.append({control, key, line.mid(prefix.size())});
            }
        }
    }
    return found;
}

QString panelClearPasswordPlaces(const QList<panelClearPassword>& passwords)
{
    QStringList places;
    // The QPointer is null once its control is deleted; the key then follows an empty name.
    for (const panelClearPassword& p : passwords)
        places.append((p.control ? p.control->objectName() : QString()) + QLatin1String(": ") + p.key);
    return places.join(QLatin1String(", "));
}

void panelSayClearPasswords(const QString& panel, const QWidgetList& controls)
{
    const QList<panelClearPassword> clear = panelClearPasswords(controls);
    if (clear.isEmpty())
        return;
    qDebug().noquote() << QStringLiteral("velk-panel-host: the panel %1 holds a database password in the clear (%2); "
                                         "put it into the secrets file %3 as a line NAME=PASSWORD and give "
                                         "Password=secret:NAME instead, or save the panel in design mode, which "
                                         "offers to move it")
                              .arg(panel, panelClearPasswordPlaces(clear), velk_secretsFile());
}

QString panelSecretName(const QString& panelFile, const QString& control, const QString& key)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.-]"));
    // "main.velk_ui", control "log 1" and key "Password_reserve" give "main_log_1_reserve"; the
    // space is replaced at the end.
    QString name = QFileInfo(panelFile).completeBaseName() + QLatin1Char('_') + control;
    if (key.endsWith(QLatin1String("_reserve")))
        name += QLatin1String("_reserve");
    return name.replace(other, QStringLiteral("_"));
}
