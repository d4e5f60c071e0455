#include "velk_config_browser.h"

#include "velk_cachedData.h"

#include <QTreeWidget>

QString velk_instanceDetails(const instanceInfo& instance)
{
    if (instance.composite)
        return QStringLiteral("Composite");
    // Device 7 and offset 12 give "Device/Offset:    7 /   12"; a value longer than four places
    // isn't cut.
    return QStringLiteral("Device/Offset: %1 / %2").arg(instance.device, 4).arg(instance.offset, 4);
}

velk_config_browser::velk_config_browser(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : velk_config_browserBase(parent, name, modal, flags)
{
    setWindowTitle(tr("Instances Browser"));
    connect(listView1, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // The instances are read at the first lookup.
    QString unusedType;
    // Name and result don't matter here; the call has to come before the loop that walks the
    // table.
    velk_instance_lookup::lookupType(QString(), unusedType);
    for (auto it = velk_instance_lookup::instances.cbegin(); it != velk_instance_lookup::instances.cend(); ++it)
        new QTreeWidgetItem(listView1, {it.key(), velk_instanceDetails(it.value())});
    // Columns as wide as their texts, as the list of old did.
    listView1->resizeColumnToContents(0);
    listView1->resizeColumnToContents(1);
}

QString velk_config_browser::selectedInstance() const
{
    // The selection, not the current item: a list that takes the focus
    // makes its first item current without anyone choosing it.
    const QList<QTreeWidgetItem*> selected = listView1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void velk_config_browser::selectInstance(const QString& name)
{
    const QList<QTreeWidgetItem*> found = listView1->findItems(name, Qt::MatchExactly, 0);
    if (found.isEmpty())
        return;
    listView1->setCurrentItem(found.first());
    listView1->scrollToItem(found.first());
}
