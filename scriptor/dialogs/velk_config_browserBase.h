#pragma once
// The instance browser's widgets, texts and layout.

#include "listPickerDialog.h"

class velk_config_browserBase : public listPickerDialog
{
    Q_OBJECT

public:
    // listView1 has the columns "Instance" and "Details".
    explicit velk_config_browserBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                     Qt::WindowFlags flags = {});
};
