#pragma once
// The instance browser: the facility's device instances, from the cached
// instance data, to pick the one a script control targets.

#include "velk_config_browserBase.h"

struct instanceInfo;

// The "Details" text of an instance: "Composite", or its device and offset,
// each right-justified to four places.
QString velk_instanceDetails(const instanceInfo& instance);

class velk_config_browser : public velk_config_browserBase
{
    Q_OBJECT

public:
    // Lists every cached instance; a double click on one accepts it.
    explicit velk_config_browser(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                 Qt::WindowFlags flags = {});

    // The selected instance's name; empty when none is selected.
    QString selectedInstance() const;
    // Selects `name` and shows it, when the list holds it.
    void selectInstance(const QString& name);
};
