#pragma once
// The log control edit dialog: every setting of a log control on three
// tabs. The control fills the widgets before it runs the dialog and turns
// them into its commands afterwards (chronicle::edit); the Filter tab is
// filled from the control's filter and read back as filter commands here.
//
// With an ODBC driver the data source is named in the database field, so
// the host field is emptied and disabled. The date widgets remember what
// the designer last entered, so that a date carries over to the next mode
// chosen.

#include "chronicle_editBase.h"

#include <QDateTime>
#include <QStringList>

class logFilter;

class chronicle_edit : public chronicle_editBase
{
    Q_OBJECT

public:
    explicit chronicle_edit(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags flags = {});

    // The Filter tab shows `filter`.
    void fillFilter(const logFilter& filter);
    // The Filter tab as the filter commands that set it, in the order the
    // control takes them after a reset.
    QStringList filterCommands() const;

    // The help page of the log control.
    static const char* helpPage() { return "chronicle"; }

public slots:
    void dummy();
    void dbDriverChanged(const QString& text);
    void dbDriver_reserveChanged(const QString& text);
    void help();
    void dateTimeGroupClicked(int id);
    void valueChangedDateBefore(const QDate& date);
    void valueChangedDateAfter(const QDate& date);
    void valueChangedDateBetweenStart(const QDate& date);
    void valueChangedDateBetweenEnd(const QDate& date);
    void valueChangedDateTimeBefore(const QDateTime& dateTime);
    void valueChangedDateTimeAfter(const QDateTime& dateTime);
    void valueChangedDateTimeBetweenStart(const QDateTime& dateTime);
    void valueChangedDateTimeBetweenEnd(const QDateTime& dateTime);
    void valueChangedSpinDaysBack(int days);

private:
    // The values last entered in the date widgets; null until then.
    QDateTime firstDate;
    QDateTime secondDate;
    int daysBack = 0;
};

