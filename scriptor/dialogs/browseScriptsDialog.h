#pragma once
// The script browser: every script below the facility's panels folder, with
// the one-line descriptions that its description reader fills in.

#include "browseScriptsDialogBase.h"
#include "descThread.h"

#include <QHash>

class QTreeWidgetItem;

class browseScriptsDialog : public browseScriptsDialogBase
{
    Q_OBJECT

public:
    // Lists the scripts at once and starts reading their descriptions.
    explicit browseScriptsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                 Qt::WindowFlags flags = {});
    // Waits until every description has been read.
    ~browseScriptsDialog() override;

    // The chosen script's folder as the editor's script path field takes it
    // for the editor's path text `path`; empty when no script is chosen.
    QString selectedScriptDir(const QString& path) const;
    // Selects and shows the script of the folder that the script path text
    // `text` names for `path`: the one named as its folder, else the first.
    void selectScriptDir(const QString& text, const QString& path);

protected:
    void customEvent(QEvent* event) override;

private:
    descThread reader;
    QHash<QString, QTreeWidgetItem*> items; // by shown path; the list owns them
};
