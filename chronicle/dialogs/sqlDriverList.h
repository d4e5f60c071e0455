#pragma once
// The driver list of an edit dialog: the SQL drivers installed, and the
// control's own driver even when it is not installed here, so that editing
// a control never changes its driver unasked.

#include <QString>

class QComboBox;

void fillDriverList(QComboBox* list, const QString& current);
