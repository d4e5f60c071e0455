#pragma once
// The script control editor: the control's id, script folder, instance,
// group, stretch flags and the parameters its script reports, with the
// browsers and the buttons that open the folder, the script and the help.
//
// The control fills the widgets before it runs the dialog and reads them
// afterwards (scriptor::edit).

#include "velk_script_loader_editBase.h"

class velk_script_loader_editBaseImpl : public velk_script_loader_editBase
{
    Q_OBJECT

public:
    // `path` is the control's "path" setting: relative script folders lie below it.
    velk_script_loader_editBaseImpl(QWidget* parent, const QString& path, const char* name = nullptr,
                                    bool modal = false, Qt::WindowFlags flags = {});

    // A row of the parameter table; the name cannot be edited while
    // parameter names are read-only.
    void appendParameter(const QString& name, const QString& value);
    void setParameterNamesReadOnly(bool readOnly);

    // The folder the script path field names; writes how it was found to the debug output.
    QString resolvePath() const;

    // The control's own help page.
    static QString helpReference();

public slots:
    void showInstanceBrowser();
    void showScriptBrowser();
    void openLuaFile();
    void openDirectory();
    void help();
    void helpScript();
    void checkBoxStretchClicked();
    void scriptTextChanged(const QString& text);

private:
    const QString path;
    bool parameterNamesReadOnly = false;
};
