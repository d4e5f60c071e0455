#pragma once
// The script browser's widgets, texts and layout.

#include "listPickerDialog.h"

class browseScriptsDialogBase : public listPickerDialog
{
    Q_OBJECT

public:
    // listView1 has the columns "Name", "Path" and "description".
    explicit browseScriptsDialogBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                     Qt::WindowFlags flags = {});
};
