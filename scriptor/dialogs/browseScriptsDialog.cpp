#include "browseScriptsDialog.h"

#include "descEvent.h"
#include "scriptFolders.h"
#include "velk_threadCheck.h"

#include <QFileInfo>
#include <QTreeWidget>

browseScriptsDialog::browseScriptsDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : browseScriptsDialogBase(parent, name, modal, flags)
    , reader(this)
{
    for (const scriptEntry& script : velk_listScripts(velk_panelsFolder())) {
        auto* item = new QTreeWidgetItem(listView1, {QFileInfo(script.shownPath).baseName(), script.shownPath});
        items.insert(script.shownPath, item);
        reader.enqueue(script);
    }
    // Columns as wide as their texts; the description column takes the rest.
    listView1->resizeColumnToContents(0);
    listView1->resizeColumnToContents(1);
    // Started last, because the reader ends as soon as it finds the queue empty and would miss
    // entries added after that.
    reader.start();
}

browseScriptsDialog::~browseScriptsDialog()
{
    reader.wait();
}

QString browseScriptsDialog::selectedScriptDir(const QString& path) const
{
    const QList<QTreeWidgetItem*> selected = listView1->selectedItems();
    if (selected.isEmpty())
        return QString();
    return velk_browsedScriptFolder(selected.first()->text(1), path);
}

void browseScriptsDialog::selectScriptDir(const QString& text, const QString& path)
{
    if (text.isEmpty())
        return;
    QTreeWidgetItem* chosen = nullptr;
    for (int row = 0; row < listView1->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = listView1->topLevelItem(row);
        if (velk_browsedScriptFolder(item->text(1), path) != text)
            continue;
        const QString folderName = QFileInfo(QFileInfo(item->text(1)).path()).fileName();
        if (!chosen || item->text(0) == folderName)
            chosen = item;
        if (item->text(0) == folderName)
            break;
    }
    if (!chosen)
        return;
    listView1->setCurrentItem(chosen);
    listView1->scrollToItem(chosen);
}

void browseScriptsDialog::customEvent(QEvent* event)
{
    velk_takeOver(event); // made on the description thread
    if (event->type() != descEvent::Type)
        return;
    const auto* description = static_cast<descEvent*>(event);
    if (QTreeWidgetItem* item = items.value(description->path))
        item->setText(2, description->description);
}
