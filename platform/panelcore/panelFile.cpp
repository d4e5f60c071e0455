/*
 * Reads a panel file into a description: the size, the scaling flags and the controls with their
 * commands, in document order. velk_readPanelFile opens the file and hands its bytes to the
 * designer form parser or to velk_parsePanel, which reads each control through readControl and
 * readNumber. A failure travels up as false with the reason in *error, and velk_parsePanel then
 * leaves a blank description. velk_panelFilePath is the separate step that turns a panel's short
 * path into a file name.
 */
#include "panelFile.h"

#include "panelUiFile.h"
#include "panelXml.h"
#include "velk_system.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cmath>

namespace {

const QLatin1String panelSuffix(".velk_ui");

// Clamps while the value is still a double, because converting one beyond the range of int is
// undefined; NaN has no order to clamp by and counts as 0.
int bounded(double value, int lowest, int highest)
{
    if (std::isnan(value))
        return qBound(lowest, 0, highest);
    return qRound(qBound(double(lowest), value, double(highest)));
}

QString describe(const QDomElement& control, const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("<control> at line %1").arg(control.lineNumber());
    // Both arguments go into one arg call, so a "%2" inside a control's name is not taken for a
    // marker.
    return QStringLiteral("<control> \"%1\" at line %2").arg(name, QString::number(control.lineNumber()));
}

// Reads one integer attribute; sizes must not be negative.
bool readNumber(const QDomElement& element, const QString& who, const char* attribute, bool isSize,
                int* value, QString* error)
{
    const QString key = QString::fromLatin1(attribute);
    if (!element.hasAttribute(key)) {
        *error = QStringLiteral("%1 has no %2").arg(who, key);
        return false;
    }
    const QString text = element.attribute(key);
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    // toInt refuses empty, fractional and overflowing text: "12.5" fails everywhere, while "-5" is
    // good for x but not for width.
    if (!ok || (isSize && *value < 0)) {
        *error = QStringLiteral("%1: %2 \"%3\" is not a valid %4")
                     .arg(who, key, text, isSize ? QStringLiteral("size") : QStringLiteral("number"));
        return false;
    }
    return true;
}

// The name may be missing, but the type and all four numbers must be there. On false the control
// may be partly filled, and the caller has to discard it.
bool readControl(const QDomElement& element, velk_panelControl* control, QString* error)
{
    control->name = element.attribute(QStringLiteral("name"));
    control->line = element.lineNumber();
    const QString who = describe(element, control->name);
    control->type = element.attribute(QStringLiteral("type")).trimmed();
    if (control->type.isEmpty()) {
        *error = QStringLiteral("%1 has no type").arg(who);
        return false;
    }
    int x, y, width, height;
    if (!readNumber(element, who, "x", false, &x, error) || !readNumber(element, who, "y", false, &y, error)
        || !readNumber(element, who, "width", true, &width, error)
        || !readNumber(element, who, "height", true, &height, error))
        return false;
    // A number that fits an int but is too large for a widget is clamped, not refused:
    // x="99999999" becomes QWIDGETSIZE_MAX.
    control->geometry = velk_panelRect(x, y, width, height);
    for (QDomElement e = element.firstChildElement(QStringLiteral("command")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("command"))) {
        // The text is not trimmed, so spaces around a command are kept.
        const QString command = e.text();
        if (!command.isEmpty())
            control->commands.append(command);
    }
    return true;
}

} // namespace

QRect velk_panelRect(double x, double y, double width, double height)
{
    const int most = QWIDGETSIZE_MAX;
    // Positions may be negative, sizes stop at 0: (-5, 10.6, -3, 20) gives x -5, y 11, width 0,
    // height 20.
    return QRect(bounded(x, -most, most), bounded(y, -most, most), bounded(width, 0, most),
                 bounded(height, 0, most));
}

bool velk_parsePanel(const QByteArray& text, velk_panelDescription* panel, QString* error)
{
    *panel = velk_panelDescription();
    QDomDocument document;
    if (!velk_readPanelXml(text, QStringLiteral("panel"), &document, error))
        return false;
    const QDomElement root = document.documentElement();
    int width, height;
    const QString who = QStringLiteral("<panel>");
    if (!readNumber(root, who, "width", true, &width, error) || !readNumber(root, who, "height", true, &height, error))
        return false;
    panel->size = QSize(width, height);
    const auto flag = [&root](const char* name) {
        return root.attribute(QLatin1String(name)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    panel->scaleWithCanvas = flag("scaleWithCanvas");
    // Fonts scale only along with the canvas; scaleFontWithCanvas="true" on its own has no effect.
    panel->scaleFontWithCanvas = panel->scaleWithCanvas && flag("scaleFontWithCanvas");
    for (QDomElement e = root.firstChildElement(QStringLiteral("control")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("control"))) {
        velk_panelControl control;
        // One bad control refuses the whole panel, and those read before it are dropped too, so no
        // caller gets half a panel.
        if (!readControl(e, &control, error)) {
            *panel = velk_panelDescription();
            return false;
        }
        panel->controls.append(control);
    }
    return true;
}

bool velk_readPanelFile(const QString& file, velk_panelDescription* panel, QString* error)
{
    *panel = velk_panelDescription();
    QFile in(file);
    if (!in.exists()) {
        *error = QStringLiteral("no such file");
        return false;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the file: %1").arg(in.errorString());
        return false;
    }
    if (velk_isDesignerForm(file))
        return velk_parseDesignerForm(in.readAll(), panel, error);
    return velk_parsePanel(in.readAll(), panel, error);
}

QString velk_panelFilePath(const QString& path)
{
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty path must stay empty; completed like the others, it would name the panels folder
    // itself.
    if (file.isEmpty())
        return file;
    if (QDir::isRelativePath(file))
        file = velk_systemRoot() + QLatin1String("/panels/") + file;
    // Also removes a trailing slash, without which fileName() below would be empty for a folder.
    file = QDir::cleanPath(file);
    const QFileInfo info(file);
    // A folder stands for the panel file of the same name inside it: "clock" becomes
    // "panels/clock/clock.velk_ui" under the system root. If "clock" does not exist but
    // "clock.velk_ui" does, that file is taken.
    if (info.isDir())
        return file + QLatin1Char('/') + info.fileName() + panelSuffix;
    if (!info.exists() && !file.endsWith(panelSuffix) && QFileInfo::exists(file + panelSuffix))
        return file + panelSuffix;
    // A path that matches nothing comes back completed but unchecked, and velk_readPanelFile then
    // reports the missing file.
    return file;
}
