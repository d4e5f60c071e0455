#pragma once
// The database form control: one record of an SQL table at a time, shown in
// other controls of its panel. Each field of the table that a binding names
// ("Slave.Field.Add=field,control") is sent to that control as "text=" when
// the form moves to a record; the form itself shows the four navigation
// buttons. A log control narrows the records to a device by sending
// "Filter.Set=device_name='<name>'", taken only in the safe form of
// formFilter.h.
//
// Every settings command schedules connectDb() 10 ms later, so a burst of
// them makes one cycle: connectDb() makes sure the connection is open, made
// with the current settings, then updateConfig() asks for the records, and
// the form binds the controls and shows the first record once they come.
//
// The records are read on the control's database thread (tableSource.h) and
// kept as plain values. When the worker is about to replace the connection,
// the form drops them (the controls keep their texts) and selects again once
// the new one is open.
//
// Threads: the GUI thread never waits for the database; the worker connects
// and the database thread reads on their own.

#include "tableSource.h"
#include "velk_captionTarget.h"

#include <QList>
#include <QMap>
#include <QWidget>
#include <memory>

class FormWidget;
class QDataWidgetMapper;
class QPushButton;
class QTimer;
class gridTableModel;

class velk_data_form : public QWidget, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)
    // The settings as a form designer keeps them, one command a line:
    // "return=all" when read; when written, a reset and the lines sent in order.
    Q_PROPERTY(QString settings READ settings WRITE setSettings DESIGNABLE true)

public:
    velk_data_form(QWidget* parent = nullptr, const char* name = nullptr);
    ~velk_data_form() override;

    // The settings property: the "return=all" reply, and a reset (with the
    // filter a reset keeps cleared) and its lines sent as commands.
    QString settings() const;
    void setSettings(const QString& lines);

    // Caption commands and queries; a query is answered by rewriting `command`.
    void setCaption(QString& command) override;

    // A read or write asked of the database thread has not come back yet.
    bool waitingForDatabase() const { return source.busy(); }

    // The navigation buttons' moves, from the first record to the last.
    void first();
    void prev();
    void next();
    void last();

    // Process-wide: whether the latest select of any form control found no
    // record. A form whose previous select found records empties its bound
    // controls before it selects again.
    static bool lastSelectEmpty;

public slots:
    void dummy();
    void connectDb();
    void updateConfig();
    void applyChanges();
    // The designer's edit: the settings and bindings in the edit dialog; on
    // OK the control is named, takes the dialog's values as commands and is
    // bound anew to the rows that name a control. `suppressInsertEventFilter`
    // is left as it is.
    void edit(bool* changed, bool* suppressInsertEventFilter);

private:
    struct binding
    {
        QString field;
        FormWidget* proxy; // owned
    };

    void resetSettings();
    void addBinding(const QString& value);
    void clearBindings();
    QString answerQuery(const QString& key) const;
    // What the database thread read: the controls bound anew and the
    // first record shown, or none (a debug line says why).
    void loadRecords(const tableContents& contents);
    void bindControls();
    // Shows the first of `selected` (owned from now on), or no record.
    void showRecords(gridTableModel* selected);
    void dropRecords();
    void clearControls();
    void updateButtons();

    QString filter;
    QString tableName;
    QMap<QString, QString> fieldBindings; // field to panel control name
    QList<binding> proxies;
    tableSource source;
    QTimer* connectDbTimer;
    QTimer* updateConfigTimer;
    // The selected records and the mapper that writes the current one into
    // the proxies; owned, both null while there are none.
    gridTableModel* records = nullptr;
    QDataWidgetMapper* mapper = nullptr;
    QPushButton* firstButton;
    QPushButton* prevButton;
    QPushButton* nextButton;
    QPushButton* lastButton;
};
