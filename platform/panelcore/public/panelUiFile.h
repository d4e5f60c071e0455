#pragma once
// A form drawn in Qt Designer (.ui) read as a panel: the form's top widget is
// the panel, each widget placed on it a control.
//
// <ui version="4.0">
//  <widget class="QWidget" name="panel">
//   <property name="geometry"><rect><x>0</x><y>0</y><width>640</width><height>480</height></rect></property>
//   <widget class="scriptor" name="logic">
//    <property name="geometry"><rect>...</rect></property>
//    <property name="settings"><string>scriptname=router
// </string></property>
//   </widget>
//   <widget class="QLabel" name="title"> ... <property name="text"><string>Router</string></property>
//  </widget>
// </ui>
//
// A control's class is its type (a plug-in key); its "settings" property holds
// its commands, one a line. A QLabel becomes a Label and a QPushButton a
// Button, with their text as "text=". Panels place every control by its
// geometry, so a form that uses a layout, or a widget that holds widgets of
// its own, is refused.

#include "panelFile.h"

#include <QByteArray>
#include <QString>

// Whether `file` names a Designer form rather than a panel file.
bool velk_isDesignerForm(const QString& file);

// Parses the text of a .ui file. On failure returns false and puts what is
// wrong in *error.
bool velk_parseDesignerForm(const QByteArray& text, velk_panelDescription* panel, QString* error);
