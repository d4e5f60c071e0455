#pragma once
// One line of the log control: one log entry that sorts, describes and paints
// itself. Columns are found by their titles, never by position.

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class QPainter;
class logLbiColour;

class logLbi : public QTreeWidgetItem
{
public:
    enum { Type = QTreeWidgetItem::UserType + 1 };

    logLbi(QTreeWidget* view, QDate date, QTime time, int msec, int level, int state, const QString& device,
           const QString& process, const QString& group, const QString& text, logLbiColour* colours);
    ~logLbi() override;

    void setFields(QDate date, QTime time, int msec, int level, int state, const QString& device,
                   const QString& process, const QString& group, const QString& text);
    void setLogText(const QString& text);

    QString device() const { return m_device; }
    QString process() const { return m_process; }
    QString group() const { return m_group; }
    QDateTime dateTime() const { return m_dateTime; }
    int msec() const { return m_msec; }
    // As the log database or driver gave them: a logLevel and a logState
    // (velk_codes.h), or any other number.
    int level() const { return m_level; }
    int state() const { return m_state; }
    QString logText() const { return m_text; }
    QString location() const { return m_location; }

    QString displayText(int column) const;
    // The entry in the layout of a log driver's report, its fields as they
    // are (velk_logReport.h: the "Log.All" answer).
    QString asRevertiveText() const;
    // The whole entry, for its tool tip: when, level and state, where from,
    // and the full text, wrapped.
    QString toolTipText() const;
    QVariant data(int column, int role) const override;

    // Negative, zero or positive like the sort texts of the column; State
    // and Level compare as numbers.
    int compare(const logLbi* other, int column, bool ascending) const;
    bool operator<(const QTreeWidgetItem& other) const override;

    // Height from the list's font, or minimumHeight when that is larger.
    void setup();
    int height() const { return m_height; }
    void setHeight(int height);
    // Whether every entry in a list of that font is as tall as the next,
    // selected or not: minimumHeight holds the tallest.
    static bool heightsUniform(const QFont& font);

    // The width the column's text takes in `font`, worked out once for the
    // entry's texts and that font.
    int textWidth(int column, const QFont& font) const;

    // Paints one cell with its origin at (0, 0), the entry's own height tall.
    void paintCell(QPainter* painter, const QPalette& colourGroup, int column, int width, int alignment);

    // Shared by every entry of every log control in the process.
    static bool showMilliseconds;
    static int minimumHeight;

private:
    QString columnTitle(int column) const;

    QPointer<QTreeWidget> m_view; // the list it was made for; null once that is gone
    QDateTime m_dateTime;
    int m_msec = 0;
    int m_level = 0;
    int m_state = 0;
    QString m_device;
    QString m_process;
    QString m_group;
    QString m_text;
    QString m_location;
    logLbiColour* m_colours;
    int m_height = 0;
    // textWidth()'s answers, for the font and milliseconds setting they were
    // worked out for; emptied when the texts change.
    mutable QList<int> m_widths;
    mutable QFont m_widthFont;
    mutable bool m_widthMsec = false;
};
