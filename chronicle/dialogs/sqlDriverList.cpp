/*
 * Fills the driver list and selects the current driver.
 */
#include "sqlDriverList.h"

#include <QComboBox>
#include <QSqlDatabase>

void fillDriverList(QComboBox* list, const QString& current)
{
    list->clear();
    const QStringList drivers = QSqlDatabase::drivers();
    list->addItems(drivers);
    // Adding a missing driver guarantees that the exact, case-sensitive search below finds it.
    if (!drivers.contains(current))
        list->addItem(current);
    list->setCurrentIndex(list->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
