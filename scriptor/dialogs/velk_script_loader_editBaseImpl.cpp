#include "velk_script_loader_editBaseImpl.h"

#include "browseScriptsDialog.h"
#include "scriptFolders.h"
#include "velk_config_browser.h"
#include "velk_help.h"

#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

namespace {

void trace(const char* slot)
{
    qDebug().noquote() << QStringLiteral("velk_script_loader_editBaseImpl::%1()").arg(QLatin1String(slot));
}

// A script's own help: an HTML page in the script's folder.
const QStringList scriptHelpPages{QStringLiteral("*.html"), QStringLiteral("*.htm")};

// QDir matches the patterns without regard to letter case here, and the sorting makes first()
// predictable. A folder that doesn't exist gives an empty list.
QStringList entries(const QString& folder, const QStringList& patterns, QDir::Filters filters = QDir::AllEntries)
{
    return QDir(folder).entryList(patterns, filters | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

void openWithDesktop(const QString& file)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        qDebug().noquote() << QStringLiteral("velk_script_loader_editBaseImpl: the desktop could not open \"%1\"").arg(file);
}

} // namespace

velk_script_loader_editBaseImpl::velk_script_loader_editBaseImpl(QWidget* parent, const QString& path, const char* name,
                                                                 bool modal, Qt::WindowFlags flags)
    : velk_script_loader_editBase(parent, name, modal, flags)
    , path(path)
{
    // textChanged() is emitted for typing and for setText(), so a path written by the script
    // browser is checked too.
    connect(scriptPath, &QLineEdit::textChanged, this, &velk_script_loader_editBaseImpl::scriptTextChanged);
    connect(velk_instance_browse, &QPushButton::clicked, this, &velk_script_loader_editBaseImpl::showInstanceBrowser);
    connect(velk_script_browse, &QPushButton::clicked, this, &velk_script_loader_editBaseImpl::showScriptBrowser);
    connect(open_visual_studio, &QPushButton::clicked, this, &velk_script_loader_editBaseImpl::openLuaFile);
    connect(open_directory, &QPushButton::clicked, this, &velk_script_loader_editBaseImpl::openDirectory);
    connect(button_help, &QPushButton::clicked, this, &velk_script_loader_editBaseImpl::help);
    connect(button_help_script, &QPushButton::clicked, this, &velk_script_loader_editBaseImpl::helpScript);
    // clicked() comes from the user's action; setChecked() doesn't run this slot.
    connect(checkBox_scale, &QCheckBox::clicked, this, &velk_script_loader_editBaseImpl::checkBoxStretchClicked);

    velk_enableHelpButton(button_help, helpReference());
    // Sets the buttons' first state, as no change signal has come yet. The empty text resolves to
    // `path` with a slash added.
    scriptTextChanged(scriptPath->text());
}

QString velk_script_loader_editBaseImpl::helpReference()
{
    return velk_designerHelpFolder() + QLatin1String("/scriptor.chm");
}

void velk_script_loader_editBaseImpl::appendParameter(const QString& name, const QString& value)
{
    // The old row count is the index of the new last row. The table takes ownership of both items.
    const int row = table1->rowCount();
    table1->insertRow(row);
    auto* nameItem = new QTableWidgetItem(name);
    if (parameterNamesReadOnly)
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
    table1->setItem(row, 0, nameItem);
    table1->setItem(row, 1, new QTableWidgetItem(value));
}

void velk_script_loader_editBaseImpl::setParameterNamesReadOnly(bool readOnly)
{
    // Remembered for rows that appendParameter() adds later; the loop brings the existing ones
    // into line. Values stay editable either way.
    parameterNamesReadOnly = readOnly;
    for (int row = 0; row < table1->rowCount(); ++row) {
        if (QTableWidgetItem* item = table1->item(row, 0))
            item->setFlags(readOnly ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
    }
}

QString velk_script_loader_editBaseImpl::resolvePath() const
{
    // With `path` "D:/p/main", the text "sub\pump" gives "D:/p/main/sub/pump", while "/pump" is
    // looked up below the panels folder.
    const QString folder = velk_editorScriptFolder(scriptPath->text(), path);
    // Repeats the slash conversion only to choose the log text; the returned folder doesn't depend
    // on it.
    if (QString(scriptPath->text()).replace(QLatin1Char('\\'), QLatin1Char('/')).startsWith(QLatin1Char('/')))
        qDebug().noquote() << QStringLiteral("starts with /") + folder;
    else
        qDebug().noquote() << QStringLiteral("starts with ") + path + QStringLiteral(" - ") + folder;
    return folder;
}

// The argument is ignored because resolvePath() reads the field itself.
void velk_script_loader_editBaseImpl::scriptTextChanged(const QString&)
{
    trace("scriptTextChanged");
    const QString folder = resolvePath();
    button_help_script->setEnabled(!entries(folder, scriptHelpPages, QDir::Files).isEmpty());
    // One Lua file of any name is enough here; openLuaFile() wants the one named after the folder
    // and shows a message if it is missing.
    open_visual_studio->setEnabled(!entries(folder, {QStringLiteral("*.lua")}).isEmpty());
    open_directory->setEnabled(QFileInfo(folder).isDir());
}

void velk_script_loader_editBaseImpl::checkBoxStretchClicked()
{
    trace("checkBoxStretchClicked");
    // The font box keeps its check mark while it is disabled.
    checkBox_scaleFont->setEnabled(checkBox_scale->isChecked());
}

void velk_script_loader_editBaseImpl::openDirectory()
{
    trace("openDirectory");
    // An empty text would resolve to the control's own `path`, so the slot stops before it opens
    // that folder.
    if (scriptPath->text().isEmpty())
        return;
    const QString folder = resolvePath();
    qDebug().noquote() << folder;
    openWithDesktop(folder);
}

void velk_script_loader_editBaseImpl::openLuaFile()
{
    trace("openLuaFile");
    if (scriptPath->text().isEmpty())
        return;
    const QString folder = resolvePath();
    // The script bears its folder's name: ".../panels/pump" leads to "pump.lua".
    const QString name = folder.section(QLatin1Char('/'), -1);
    qDebug().noquote() << QStringLiteral("velk_script_loader_editBaseImpl::openLuaFile() Path:%1 Name:%2")
                              .arg(folder, name + QLatin1String(".lua"));
    const QStringList scripts = entries(folder, {name + QLatin1String(".lua")});
    if (scripts.isEmpty()) {
        QMessageBox::information(this, tr("No project file found"),
                                 tr("A Lua File does not exist in this directory.\n") + folder);
        return;
    }
    // Uses the name as found on disk, since its letter case may differ from the folder's and
    // matters on some file systems.
    openWithDesktop(folder + QLatin1Char('/') + scripts.first());
}

void velk_script_loader_editBaseImpl::helpScript()
{
    trace("helpScript");
    if (scriptPath->text().isEmpty())
        return;
    const QString folder = resolvePath();
    const QStringList pages = entries(folder, scriptHelpPages, QDir::Files);
    if (pages.isEmpty()) {
        QMessageBox::information(this, tr("No project file found"),
                                 tr("A Visual Studio project does not exist in this directory.\n") + folder);
        return;
    }
    // Both patterns share one sorted list, so "about.html" is shown before "index.htm".
    velk_showHelp(this, folder + QLatin1Char('/') + pages.first());
}

void velk_script_loader_editBaseImpl::help()
{
    trace("help");
    const QString reference = helpReference();
    if (velk_showHelp(this, reference))
        return;
    QMessageBox::critical(this, tr("Ooops"),
                          tr("Can't open help file\n\nThis needs to be alongside the executable with the same name but "
                             ".chm extention\n\nI tried to open:\n")
                              + velk_helpPage(reference));
}

void velk_script_loader_editBaseImpl::showInstanceBrowser()
{
    trace("showInstanceBrowser");
    velk_config_browser browser(this, nullptr, false, {});
    browser.selectInstance(instance->text());
    // OK with nothing chosen keeps the instance.
    if (browser.exec() == QDialog::Accepted && !browser.selectedInstance().isEmpty())
        instance->setText(browser.selectedInstance());
}

void velk_script_loader_editBaseImpl::showScriptBrowser()
{
    trace("showScriptBrowser");
    browseScriptsDialog browser(this, nullptr, false, {});
    browser.selectScriptDir(scriptPath->text(), path);
    if (browser.exec() != QDialog::Accepted)
        return;
    // OK with nothing chosen keeps the script.
    const QString chosen = browser.selectedScriptDir(path);
    if (!chosen.isEmpty())
        scriptPath->setText(chosen);
}
