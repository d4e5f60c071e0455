/*
 * Builds a panel of live widgets from a panel file. create() resolves the path, has the file
 * parsed, makes the panel, places its controls and then sends them their commands; createWidget()
 * adds a single control through the same placeControl(). Both record what they place in m_created,
 * which create() empties first. Failures go to the debug output and give null, except that an
 * unknown control type in a file costs just that control.
 */
#include "PanelCore.h"

#include "panelCanvasScaler.h"
#include "panelControlMark.h"
#include "panelFile.h"
#include "velk_button.h"
#include "velk_captionTarget.h"
#include "velk_client_runtime.h"
#include "velk_label.h"
#include "velk_plugin_loader.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {

// Labels and buttons are made here; any other type name is left to the plugin loader, and a null
// from it is passed on as an unknown type.
QWidget* makeControl(const QString& type, QWidget* parent, const QString& name)
{
    if (type == QLatin1String("Label"))
        return new velk_label(parent, name);
    if (type == QLatin1String("Button"))
        return new velk_button(parent, name);
    QWidget* control = velk_plugin_loader::create(type, parent, name);
    // The panel must be the parent whatever the plugin did with the argument: the control's
    // geometry is relative to it, and it deletes the control.
    if (control && control->parentWidget() != parent)
        control->setParent(parent);
    return control;
}

// An unnamed control is called after its type, numbered among its siblings.
QString freeName(const QString& type, const QWidget* parent)
{
    // Takes the lowest free number: beside Button1 and Button3 the next button is Button2. Only
    // direct children count, and without a parent the number is 1.
    for (int n = 1;; ++n) {
        const QString name = type + QString::number(n);
        bool taken = false;
        if (parent) {
            for (const QObject* child : parent->children())
                taken = taken || child->objectName() == name;
        }
        if (!taken)
            return name;
    }
}

// Places a new control on its panel; null, silently, for an unknown type.
QWidget* placeControl(const QString& type, QWidget* parent, const QString& name, const QRect& geometry)
{
    const QString objectName = name.isEmpty() ? freeName(type, parent) : name;
    QWidget* control = makeControl(type, parent, objectName);
    if (!control)
        return nullptr;
    // Set for every kind of control, so the name holds even where its maker did not apply it.
    control->setObjectName(objectName);
    control->setGeometry(geometry);
    velk_markControl(control);
    return control;
}

} // namespace

PanelCore::PanelCore() = default;

PanelCore::~PanelCore() = default;

QWidget* PanelCore::create(const QString& path, QObject* object, QWidget* parent, const char* name, bool inParent,
                           bool unused, double scaleX, double scaleY, bool scaleWithCanvas,
                           bool scaleFontWithCanvas)
{
    Q_UNUSED(object)
    Q_UNUSED(unused)
    m_created.clear();
    if (path.trimmed().isEmpty()) {
        qDebug().noquote() << QStringLiteral("PanelCore: cannot build panel: no panel path given");
        return nullptr;
    }
    const QString file = velk_panelFilePath(path);
    velk_panelDescription description;
    QString error;
    if (!velk_readPanelFile(file, &description, &error)) {
        qDebug().noquote() << QStringLiteral("PanelCore: cannot build panel \"%1\": %2").arg(file, error);
        return nullptr;
    }

    // A panel with a parent becomes a window of its own unless inParent embeds it. Without a
    // parent Qt makes it a window anyway, so no flag is needed.
    auto* panel = new velk_client_runtime(parent, name, parent && !inParent ? Qt::Window : Qt::WindowFlags());
    // An unnamed panel is called after its file: main.velk_ui gives "main".
    if (!name)
        panel->setObjectName(QFileInfo(file).completeBaseName());
    // Uses velk_panelRect() to round and bound the size as for the controls: 640 x 480 at a scale
    // of 1.5 gives 960 x 720.
    panel->resize(velk_panelRect(0, 0, description.size.width() * scaleX, description.size.height() * scaleY).size());

    // Runs parallel to m_created: placed[i] describes the widget m_created[i]. The pointers stay
    // valid because description.controls does not change after parsing.
    QList<const velk_panelControl*> placed;
    for (int index = 0; index < description.controls.size(); ++index) {
        const velk_panelControl& control = description.controls[index];
        const QRect& g = control.geometry;
        QWidget* widget = placeControl(control.type, panel, control.name,
                                       velk_panelRect(g.x() * scaleX, g.y() * scaleY, g.width() * scaleX,
                                                      g.height() * scaleY));
        if (!widget) {
            qDebug().noquote() << QStringLiteral("PanelCore: \"%1\": unknown control type \"%2\" of %3 at line %4, skipped")
                                      .arg(file, control.type,
                                           control.name.isEmpty() ? QStringLiteral("a control")
                                                                  : QStringLiteral("\"%1\"").arg(control.name),
                                           QString::number(control.line));
            continue;
        }
        // The index counts skipped controls too, so it remains the element's position in the file,
        // which is how velk_updatePanelText() finds the element again.
        velk_markPanelIndex(widget, index);
        // Fonts follow the vertical scale alone. This must come before the canvas scaler records
        // the font, so that later resizing starts from the scaled one.
        if (scaleFontWithCanvas && !qFuzzyCompare(scaleY, 1.0))
            widget->setFont(velk_scaledFont(widget->font(), scaleY));
        m_created.append(widget);
        placed.append(&control);
    }

    if (scaleWithCanvas) {
        // Set up after the panel and its controls have their scaled sizes, which become the
        // baseline for later resizing, and before any command can change them.
        auto* scaler = new panelCanvasScaler(panel, scaleFontWithCanvas);
        for (QWidget* widget : m_created)
            scaler->add(widget);
    }

    // Every control exists before the first command arrives, so commands may
    // refer to the controls after them. A command may delete a control.
    const QList<QPointer<QWidget>> controls(m_created.begin(), m_created.end());
    // A command may delete the panel itself; the guard then turns null and ends the loop before
    // another control is touched.
    QPointer<QWidget> guard(panel);
    for (int i = 0; i < controls.size() && guard; ++i) {
        for (const QString& text : placed[i]->commands) {
            // The call gets a copy, so the description's own text stays as read.
            QString command = text;
            if (!controls[i])
                break;
            if (!velk_sendCaption(controls[i], command)) {
                qDebug().noquote() << QStringLiteral("PanelCore: \"%1\": control \"%2\" takes no commands")
                                          .arg(file, controls[i]->objectName());
                break;
            }
        }
    }
    // The controls went with their panel, so the list must not keep them.
    if (!guard) {
        m_created.clear();
        return nullptr;
    }
    return panel;
}

QWidget* PanelCore::createWidget(const QString& type, QWidget* parent, const QString& name, int x, int y, int width,
                                 int height)
{
    QWidget* control = placeControl(type, parent, name, velk_panelRect(x, y, width, height));
    if (!control) {
        qDebug().noquote() << QStringLiteral("PanelCore: unknown control type \"%1\"").arg(type);
        return nullptr;
    }
    // Appended to the controls of the last create(), not put in their place.
    m_created.append(control);
    return control;
}
