#pragma once
// "style=NAME" of the basic controls: the facility's style sheet of that name
// (config/stylesheets.xml); an empty or unknown name gives the plain look.

#include <QString>

class QWidget;

void velk_setControlStyle(QWidget* control, const QString& name);
