#pragma once
// The .velk_ui panel file: its reader and where a panel path leads.
//
// <panel width="640" height="480">
//   <control type="Button" name="take" x="10" y="40" width="80" height="30">
//     <command>text=Take</command>
//   </control>
// </panel>

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

struct velk_panelControl
{
    QString type;
    QString name;
    QRect geometry;
    QStringList commands; // in file order, empty ones dropped
    int line = 0;         // where the control starts in the file
};

struct velk_panelDescription
{
    QSize size;
    // The panel asks its window to scale it (panelCanvasScaler), fonts too:
    // the attributes scaleWithCanvas="true" and scaleFontWithCanvas="true".
    bool scaleWithCanvas = false;
    bool scaleFontWithCanvas = false;
    QList<velk_panelControl> controls; // in file order
};

// A control's rectangle as a widget can hold it, rounded: each corner within
// -QWIDGETSIZE_MAX..QWIDGETSIZE_MAX and each size within 0..QWIDGETSIZE_MAX,
// so that no edge of it overflows, whatever the file or a scale factor gives.
QRect velk_panelRect(double x, double y, double width, double height);

// Parses panel text. On failure returns false and puts what is wrong in *error.
bool velk_parsePanel(const QByteArray& text, velk_panelDescription* panel, QString* error);

// Reads and parses one panel file, or a Designer form (.ui, panelUiFile.h);
// the error also covers a missing file.
bool velk_readPanelFile(const QString& file, velk_panelDescription* panel, QString* error);

// The panel file a path names: a relative path lies below
// %CC_ROOT%/%CC_SYSTEM%/panels; a folder D means D/<last component of D>.velk_ui;
// a name that is neither a file nor a folder may leave out ".velk_ui".
// Backslashes count as slashes.
QString velk_panelFilePath(const QString& path);
