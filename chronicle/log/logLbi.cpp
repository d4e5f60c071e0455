/*
 * Holds one entry of the log list and gives its fields in two forms. setFields stores a sort key
 * per column as the item's text, which compare and operator< use; displayText words the same
 * fields for the operator, and textWidth and paintCell measure and draw that. Columns are told
 * apart by their header titles, so a renamed header needs the same change in setFields,
 * displayText and compare. Row height is kept per entry, with minimumHeight as the floor shared by
 * all.
 */
#include "logLbi.h"

#include "deviceLocations.h"
#include "logLbiColour.h"
#include "velk_codes.h"
#include "velk_logReport.h"
#include "velk_text.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <utility>

// Shared by all entries; textWidth notices a change by itself and measures again.
bool logLbi::showMilliseconds = false;
int logLbi::minimumHeight = 0;

namespace {
QString levelWord(int level)
{
    switch (level) {
    case LevelInfo: return QStringLiteral("Information");
    case LevelMinorWarning: return QStringLiteral("Minor Warning");
    case LevelMajorWarning: return QStringLiteral("Major Warning");
    case LevelMinorAlarm: return QStringLiteral("Minor Alarm");
    case LevelMajorAlarm: return QStringLiteral("Major Alarm");
    default: return QString();
    }
}

QString stateWord(int state)
{
    switch (state) {
    case StateOff: return QStringLiteral("OK");
    case StateOn: return QStringLiteral("Fail");
    case StateForceOff: return QStringLiteral("Force OK");
    case StateForceOn: return QStringLiteral("Force Fail");
    case StateAck: return QStringLiteral("Ack.");
    case StateIgnore: return QStringLiteral("Ignore");
    case StateLatched: return QStringLiteral("Latched");
    default: return QStringLiteral("?"); // StateUnknown and anything else
    }
}

// Padding to three digits keeps the text order equal to the time order: 7 gives ".007", which
// sorts before ".045".
QString msecText(int msec)
{
    return QString::asprintf(".%03d", msec);
}
}

logLbi::logLbi(QTreeWidget* view, QDate date, QTime time, int msec, int level, int state, const QString& device,
               const QString& process, const QString& group, const QString& text, logLbiColour* colours)
    : QTreeWidgetItem(Type)
    , m_view(view)
    , m_colours(colours)
{
    // Fields first, so that a sorted list places the entry by its sort texts.
    setFields(date, time, msec, level, state, device, process, group, text);
    setup();
    if (m_view)
        m_view->addTopLevelItem(this);
}

logLbi::~logLbi() = default;

// Without a view, or with a column out of range, the title is empty; it then matches no known
// column and displayText returns an empty text.
QString logLbi::columnTitle(int column) const
{
    if (!m_view || column < 0 || column >= m_view->columnCount())
        return QString();
    return m_view->headerItem()->text(column);
}

void logLbi::setFields(QDate date, QTime time, int msec, int level, int state, const QString& device,
                       const QString& process, const QString& group, const QString& text)
{
    if (deviceLocations.isEmpty())
        loadDeviceLocations();

    m_dateTime = QDateTime(date, time);
    m_msec = msec;
    m_level = level;
    m_state = state;
    m_device = device;
    m_process = process;
    m_group = group;
    m_text = text;
    // The cached widths were measured on the old fields.
    m_widths.clear();
    // A device the map lacks is added with an empty location, so the file
    // is read once per process.
    m_location = deviceLocations[device];

    // Sort keys need the view's columns. Without a view the fields are still set, and toolTipText
    // and asRevertiveText work from them alone.
    if (!m_view)
        return;
    for (int column = 0; column < m_view->columnCount(); ++column) {
        const QString title = columnTitle(column);
        QString key;
        // Runs from year down to millisecond in fixed widths, so that comparing texts compares
        // times: 14:07:09 and 45 ms end the key with "140709.045". The wording of displayText
        // starts with the weekday and would not sort by time.
        if (title == QLatin1String("Date & Time"))
            key = m_dateTime.toString(QStringLiteral("yyyyMMddhhmmss")) + msecText(m_msec);
        else if (title == QLatin1String("Group"))
            key = m_group;
        else if (title == QLatin1String("Device"))
            key = m_device;
        else if (title == QLatin1String("Location"))
            key = m_location;
        else if (title == QLatin1String("Process"))
            key = m_process;
        else if (title == QLatin1String("Text"))
            key = m_text;
        else if (title == QLatin1String("State"))
            key = QString::number(m_state);
        else if (title == QLatin1String("Level"))
            key = QString::number(m_level);
        // A column with an unknown title gets an empty key.
        setText(column, key);
    }
}

void logLbi::setLogText(const QString& text)
{
    m_text = text;
    m_widths.clear();
    // The shown text comes from m_text at the time of painting, so the list has to be told that
    // the entry changed.
    emitDataChanged();
}

QString logLbi::displayText(int column) const
{
    const QString title = columnTitle(column);
    if (title == QLatin1String("Date & Time")) {
        QString shown = m_dateTime.toString(QStringLiteral("ddd MMM d yyyy  hh:mm:ss"));
        if (showMilliseconds)
            shown += msecText(m_msec);
        return shown;
    }
    if (title == QLatin1String("Group"))
        return m_group;
    if (title == QLatin1String("Device"))
        return m_device;
    if (title == QLatin1String("Location"))
        return m_location;
    if (title == QLatin1String("Process"))
        return m_process;
    if (title == QLatin1String("Text"))
        return m_text;
    if (title == QLatin1String("Level"))
        return levelWord(m_level);
    // An information entry shows no state, here as in the tooltip, though its sort key still holds
    // the state's number.
    if (title == QLatin1String("State"))
        return m_level == LevelInfo ? QString() : stateWord(m_state);
    return QString();
}

QString logLbi::toolTipText() const
{
    // The tooltip gives the milliseconds whatever showMilliseconds says.
    QString when = m_dateTime.toString(QStringLiteral("ddd MMM d yyyy  hh:mm:ss")) + msecText(m_msec);
    QString how = levelWord(m_level);
    if (m_level != LevelInfo)
        how += QLatin1String(", ") + stateWord(m_state);
    QStringList from;
    for (const auto& [label, value] : {std::pair{"Device", m_device}, std::pair{"Location", m_location},
                                       std::pair{"Process", m_process}, std::pair{"Group", m_group}}) {
        if (!value.isEmpty())
            from.append(QLatin1String(label) + QLatin1Char(' ') + value.toHtmlEscaped());
    }
    QString text = m_text.toHtmlEscaped();
    // Has to follow the escaping, which would otherwise turn the inserted <br> into visible text.
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // The four texts go in with one arg() call, which does not look for place markers in what it
    // inserts; chained calls would replace a "%4" that happened to stand in a device name.
    return QStringLiteral("<qt><b>%1</b> - %2<br>%3<p>%4</p></qt>")
        .arg(when.toHtmlEscaped(), how.toHtmlEscaped(), from.join(QLatin1String(", ")), text);
}

// Only the tooltip is made on demand. The display role still returns the sort key, so whatever
// draws or measures an entry must go through displayText.
QVariant logLbi::data(int column, int role) const
{
    if (role == Qt::ToolTipRole)
        return toolTipText();
    return QTreeWidgetItem::data(column, role);
}

QString logLbi::asRevertiveText() const
{
    const velk_logReport report{m_dateTime, m_msec, m_process, m_device, m_group, m_level, m_state, m_text};
    return velk_fromBytes(velk_formatLogReport(report, velk_logReportForm::answer));
}

// Returns below, equal to or above 0 for the ascending order. The direction is not used, because
// the tree widget itself turns the order round for a descending sort; reversing here as well would
// undo that.
int logLbi::compare(const logLbi* other, int column, bool ascending) const
{
    Q_UNUSED(ascending);
    const QString title = columnTitle(column);
    if (title == QLatin1String("State") || title == QLatin1String("Level")) {
        // Compared as numbers, since as texts "10" would come before "2".
        const int mine = text(column).toInt();
        const int theirs = other->text(column).toInt();
        return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
    }
    // The list's own order of texts, which follows the locale.
    return text(column).localeAwareCompare(other->text(column));
}

bool logLbi::operator<(const QTreeWidgetItem& other) const
{
    // The static_cast below is valid only for an item of this type, so other items are left to the
    // base class's comparison.
    if (other.type() != Type || !m_view)
        return QTreeWidgetItem::operator<(other);
    const int column = m_view->sortColumn();
    const bool ascending = m_view->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    return compare(static_cast<const logLbi*>(&other), column, ascending) < 0;
}

void logLbi::setup()
{
    // Without a view there is no font to measure, and minimumHeight alone decides.
    const int lineHeight = m_view ? QFontMetrics(m_view->font()).height() : 0;
    setHeight(qMax(lineHeight, minimumHeight));
}

// True when minimumHeight covers both heights paintCell can ask for, selected (bold plus 2) and
// not selected, so that selecting an entry never changes its row height. With heights of 16 bold
// and 15 normal, 18 is enough and 17 is not.
bool logLbi::heightsUniform(const QFont& font)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return minimumHeight >= QFontMetrics(bold).height() + 2 && minimumHeight >= QFontMetrics(font).height();
}

int logLbi::textWidth(int column, const QFont& font) const
{
    if (column < 0)
        return 0;
    // The cache holds for one font and one milliseconds setting; a change of either drops the
    // widths of all columns.
    if (m_widthMsec != showMilliseconds || !(m_widthFont == font)) {
        m_widths.clear();
        m_widthFont = font;
        m_widthMsec = showMilliseconds;
    }
    // -1 marks a column not measured yet: asking an empty cache for column 3 makes four places, of
    // which only the last is measured now.
    if (column >= m_widths.size())
        m_widths.resize(column + 1, -1);
    int& width = m_widths[column];
    if (width < 0) {
        // Character by character: the font's advances, without shaping the
        // text as painting does (kerning aside, the same width).
        const QFontMetrics metrics(font);
        width = 0;
        for (const QChar c : displayText(column))
            width += metrics.horizontalAdvance(c);
    }
    return width;
}

void logLbi::setHeight(int height)
{
    // paintCell can call this while painting, and the notification below brings another repaint,
    // so an unchanged height must stay silent.
    if (height == m_height)
        return;
    m_height = height;
    // The list asks the delegate for row heights again.
    emitDataChanged();
}

// Draws from (0, 0), so the caller must have moved the painter's origin to the cell's top left
// corner. The painter's font, pen and brush are left changed.
void logLbi::paintCell(QPainter* painter, const QPalette& colourGroup, int column, int width, int alignment)
{
    Q_UNUSED(colourGroup);
    if (m_view && !m_view->updatesEnabled())
        return;

    QFont font = painter->font();
    int textHeight;
    if (isSelected()) {
        font.setWeight(QFont::Bold);
        // Two pixels more than the bold text needs, for the bars drawn above and below a selected
        // entry.
        textHeight = QFontMetrics(font).height() + 2;
    } else {
        font.setWeight(QFont::Normal);
        textHeight = QFontMetrics(font).height();
    }
    painter->setFont(font);

    const int required = qMax(textHeight, minimumHeight);
    if (required != m_height)
        setHeight(required);
    const int height = m_height;

    QColor textColour = Qt::black;
    QColor background = Qt::white;
    // Without a colour table the entry is black on white.
    if (m_colours) {
        textColour = m_colours->textColour(m_state, m_level);
        background = m_colours->backgroundColour(m_state, m_level);
    }

    painter->setPen(background);
    painter->setBrush(background);
    painter->fillRect(0, 0, width, height, background);

    // In a row of 20, normal text 16 high starts at (20 - 16) / 2 = 2. Selected with a bold height
    // of 16, textHeight is 18, which gives 1, and the extra 1 below brings it to 2 again, just
    // under the upper bar.
    int offset = (height - textHeight) / 2;
    if (isSelected()) {
        painter->fillRect(0, 0, width, 2, Qt::black);
        painter->fillRect(0, height - 2, width, 2, Qt::black);
        offset += 1;
    }

    painter->setPen(textColour);
    // A text wider than its cell (bold, when selected) ends in an ellipsis
    // a little short of the next column.
    constexpr int gap = 4;
    // qMax keeps the room from going negative in a cell narrower than the gap.
    const QString shown = QFontMetrics(font).elidedText(displayText(column), Qt::ElideRight, qMax(0, width - gap));
    // A QRect made of two points includes both: a width of 100 gives x from 0 to 95, the same 96
    // pixels the text was shortened to.
    painter->drawText(QRect(QPoint(0, offset), QPoint(width - 1 - gap, height - 1 + offset)), alignment, shown);
}
