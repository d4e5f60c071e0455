#pragma once
// One widget box entry: a control key of a plug-in library's factory. Its
// name, group, icon, tool tip, "What's This" text and include file are the
// factory's answers for the key, and the factory creates the control.

#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class velk_component;

class designerControl : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    designerControl(velk_component* factory, const QString& key, QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QIcon icon() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    // A new control's place in the form and its (empty) settings, so that
    // the .ui file keeps them from the start; they are commands, not texts
    // to translate.
    QString domXml() const override;

    bool isInitialized() const override { return initialized; }
    // Registers the "Edit..." task menu with the form editor, once per editor.
    void initialize(QDesignerFormEditorInterface* core) override;

private:
    velk_component* const factory; // the library's; lives as long as the process
    const QString key;
    bool initialized = false;
};
