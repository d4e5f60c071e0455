#pragma once
// The factory the panel host gets from the library: the log control
// "chronicle", the database table "velk_data_Table" and the database form
// "velk_data_form". It keeps no state and no reference to what it creates.

#include "velk_component.h"

class CustomWidgetPlugin : public velk_component
{
public:
    QStringList keys() const override;
    QWidget* create(const QString& key, QWidget* parent = nullptr, const char* name = nullptr) override;
    QString group(const QString& key) const override;
    QIcon iconSet(const QString& key) const override;
    QString includeFile(const QString& key) const override;
    QString toolTip(const QString& key) const override;
    QString whatsThis(const QString& key) const override;
    bool isContainer(const QString& key) const override;
};
