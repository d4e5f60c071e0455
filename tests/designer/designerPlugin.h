#pragma once
// The Designer plug-in of the build as Qt Designer opens it, for the tests:
// loaded once with QPluginLoader and kept for the process, its widget box
// entries by name, and a caption command sent to a control.

#include "qstringPrinter.h"
#include "velk_captionTarget.h"

#include <QDir>
#include <QPluginLoader>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>

inline QDesignerCustomWidgetCollectionInterface* designerCollection()
{
    static QPluginLoader* const loader = new QPluginLoader(QStringLiteral(VELK_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader->instance());
    EXPECT_TRUE(collection) << loader->errorString().toStdString();
    return collection;
}

inline QDesignerCustomWidgetInterface* designerWidget(const QString& name)
{
    QDesignerCustomWidgetCollectionInterface* collection = designerCollection();
    if (!collection)
        return nullptr;
    for (QDesignerCustomWidgetInterface* widget : collection->customWidgets()) {
        if (widget->name() == name)
            return widget;
    }
    ADD_FAILURE() << "no widget box entry " << name.toStdString();
    return nullptr;
}

// The control's reply to `command`.
inline QString captionReply(QObject* control, const QString& command)
{
    QString text = command;
    EXPECT_TRUE(velk_sendCaption(control, text)) << "the control takes no commands";
    return text;
}

// The demo facility's panels folder, where the host works, so that scripts
// and databases are found as the host finds them.
inline QString panelsFolder()
{
    return qEnvironmentVariable("CC_ROOT") + QStringLiteral("/") + qEnvironmentVariable("CC_SYSTEM")
        + QStringLiteral("/panels");
}
