#pragma once
// Builds panels from .velk_ui files and single controls by type.

#include <QString>
#include <QList>
#include <QWidgetList>

class QObject;
class QWidget;

class PanelCore
{
public:
    PanelCore();
    virtual ~PanelCore();

    // `path` is a panel file, or a folder D meaning D/<last component of D>.velk_ui;
    // ".velk_ui" may be left out. Relative paths are taken below
    // %CC_ROOT%/%CC_SYSTEM%/panels. Null when the panel cannot be built (one
    // debug line says why).
    // The panel belongs to `parent`. With `inParent` it is a child widget of
    // `parent` at its top-left corner, the way a script control shows its
    // panels on its own area; without, a window of its own. Without a parent
    // it is always a window. `name` names the panel (else the file's base name);
    // `object` and `unused` are not used. Sizes and positions are multiplied by scaleX and
    // scaleY; scaleFontWithCanvas scales fonts by scaleY too; scaleWithCanvas
    // keeps the controls in proportion when the panel is resized later.
    QWidget* create(const QString& path, QObject* object, QWidget* parent, const char* name,
                    bool inParent, bool unused, double scaleX, double scaleY,
                    bool scaleWithCanvas, bool scaleFontWithCanvas);

    // One control of a basic type or a plug-in key; null for an unknown type.
    QWidget* createWidget(const QString& type, QWidget* parent, const QString& name,
                          int x, int y, int width, int height);

    // Every control that the last create() made, in creation order.
    QWidgetList widgetList() const { return m_created; }

private:
    QWidgetList m_created;
};
