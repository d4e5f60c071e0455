/*
 * Turns the XML of a Designer form into a panel description. velk_parseDesignerForm has the text
 * checked by velk_readPanelXml, takes the first widget below the root as the panel and passes each
 * widget directly on it to readControl, which fetches its values through property, stringProperty
 * and readGeometry. The first thing refused ends the parse: *error is set, false is returned, and
 * the caller's description stays empty.
 */
#include "panelUiFile.h"

#include "panelXml.h"
#include "velk_settingsText.h"

#include <QDomDocument>

namespace {

QString describe(const QDomElement& widget)
{
    // The two-argument arg() fills both places in one pass, so a widget name that itself contains
    // %2 is shown as it is.
    return QStringLiteral("<widget> \"%1\" at line %2")
        .arg(widget.attribute(QStringLiteral("name")), QString::number(widget.lineNumber()));
}

// Looks at direct children only, so a nested widget's property is not taken for this one's; of
// duplicates the first wins. The null element returned for a missing property may be searched
// further, which yields null again.
QDomElement property(const QDomElement& widget, const QString& name)
{
    for (QDomElement e = widget.firstChildElement(QStringLiteral("property")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("property"))) {
        if (e.attribute(QStringLiteral("name")) == name)
            return e;
    }
    return QDomElement();
}

// A string property's text; null when the widget has none.
QString stringProperty(const QDomElement& widget, const QString& name)
{
    const QDomElement value = property(widget, name).firstChildElement(QStringLiteral("string"));
    return value.isNull() ? QString() : value.text();
}

// The "geometry" property; false, with *error, when a number in it is not one.
bool readGeometry(const QDomElement& widget, const QString& who, QRect* geometry, QString* error)
{
    *geometry = QRect();
    const QDomElement rect = property(widget, QStringLiteral("geometry")).firstChildElement(QStringLiteral("rect"));
    // No geometry is no error: the rectangle stays null, which velk_parseDesignerForm reads as a
    // form without a size.
    if (rect.isNull())
        return true;
    // A number left out of the rect counts as 0.
    int values[4] = {0, 0, 0, 0};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QDomElement e = rect.firstChildElement(QString::fromLatin1(names[i]));
        if (e.isNull())
            continue;
        bool ok = false;
        values[i] = e.text().trimmed().toInt(&ok);
        // Only width and height, at 2 and 3, must not be negative: an x of -5 passes, a width of
        // -5 is refused, and so is 12.5 anywhere.
        if (!ok || (i >= 2 && values[i] < 0)) {
            *error = QStringLiteral("%1: %2 \"%3\" is not a valid %4")
                         .arg(who, QString::fromLatin1(names[i]), e.text(),
                              i >= 2 ? QStringLiteral("size") : QStringLiteral("number"));
            return false;
        }
    }
    *geometry = velk_panelRect(values[0], values[1], values[2], values[3]);
    return true;
}

bool readControl(const QDomElement& widget, velk_panelControl* control, QString* error)
{
    const QString who = describe(widget);
    control->name = widget.attribute(QStringLiteral("name"));
    control->line = widget.lineNumber();
    const QString type = widget.attribute(QStringLiteral("class")).trimmed();
    if (type.isEmpty()) {
        *error = QStringLiteral("%1 has no class").arg(who);
        return false;
    }
    if (!widget.firstChildElement(QStringLiteral("widget")).isNull()
        || !widget.firstChildElement(QStringLiteral("layout")).isNull()) {
        *error = QStringLiteral("%1 holds widgets of its own; a panel's controls lie directly on it").arg(who);
        return false;
    }
    if (!readGeometry(widget, who, &control->geometry, error))
        return false;

    if (type == QLatin1String("QLabel") || type == QLatin1String("QPushButton")) {
        control->type = type == QLatin1String("QLabel") ? QStringLiteral("Label") : QStringLiteral("Button");
        const QString text = stringProperty(widget, QStringLiteral("text"));
        if (!text.isEmpty())
            control->commands.append(QStringLiteral("text=") + text);
        // Returns before the settings are read, so for these two classes only the text becomes a
        // command.
        return true;
    }
    control->type = type;
    control->commands = velk_settingsCommands(stringProperty(widget, QStringLiteral("settings")));
    return true;
}

} // namespace

bool velk_isDesignerForm(const QString& file)
{
    return file.endsWith(QLatin1String(".ui"), Qt::CaseInsensitive);
}

bool velk_parseDesignerForm(const QByteArray& text, velk_panelDescription* panel, QString* error)
{
    *panel = velk_panelDescription();
    QDomDocument document;
    if (!velk_readPanelXml(text, QStringLiteral("ui"), &document, error))
        return false;
    const QDomElement root = document.documentElement();
    const QDomElement top = root.firstChildElement(QStringLiteral("widget"));
    if (top.isNull()) {
        *error = QStringLiteral("the form has no <widget>");
        return false;
    }
    const QDomElement layout = top.firstChildElement(QStringLiteral("layout"));
    if (!layout.isNull()) {
        *error = QStringLiteral("the form has a layout at line %1; a panel places each control by its geometry")
                     .arg(layout.lineNumber());
        return false;
    }
    // Only the size of this rectangle is used later; the form's position is dropped.
    QRect frame;
    if (!readGeometry(top, describe(top), &frame, error))
        return false;

    velk_panelDescription result;
    QRect covered;
    for (QDomElement e = top.firstChildElement(QStringLiteral("widget")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("widget"))) {
        velk_panelControl control;
        if (!readControl(e, &control, error))
            return false;
        // A null rectangle adds nothing to the union. A lone control at x 10 with width 80 has
        // right() 89, hence the + 1 below, which gives a panel 90 wide.
        covered |= control.geometry;
        result.controls.append(control);
    }
    // A form without a size of its own is as large as what lies on it.
    result.size = frame.isNull() ? QSize(qMax(0, covered.right() + 1), qMax(0, covered.bottom() + 1)) : frame.size();
    *panel = result;
    return true;
}
