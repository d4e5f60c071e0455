// The log control's caption commands, its queries and its "return=all".
#include "chronicle.h"
#include "chronicle_p.h"

#include "dbConnection.h"
#include "decodeCaptionString.h"
#include "logFilter.h"
#include "logLbi.h"
#include "logLbiColour.h"
#include "logLiveFeed.h"
#include "logLoading.h"
#include "logPrinting.h"
#include "velk_cachedData.h"
#include "velk_text.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>

namespace {
// The text settings of one database, in the order of "return=all".
struct databaseText
{
    // Command word for the main database. The same word with "_reserve" added addresses the
    // reserve database, so one table serves both.
    const char* key;
    QString dbConnectionSettings::*field;
};

// handleCommand, answerQuery and allSettings all walk this table, so a row added here can be set,
// queried and listed at once. The enable switch is a bool and is handled beside the table in each
// of them.
const databaseText databaseTexts[] = {
    {"dbDriver", &dbConnectionSettings::driver},   {"Database", &dbConnectionSettings::databaseName},
    {"Host", &dbConnectionSettings::hostName},     {"User", &dbConnectionSettings::userName},
    {"Password", &dbConnectionSettings::password},
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A reply has the form of a command, so a line that was read can be sent back to set the same
// value.
QString setting(const QString& key, const QString& value)
{
    return key + QLatin1Char('=') + value;
}

// The comparison is case-sensitive, and neither pointer may be null.
bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// These names must stay the ones that the scrollMode command accepts, or a saved line would be
// ignored when it is sent back. A mode outside the enum reads as "Auto".
const char* scrollModeName(int mode)
{
    switch (mode) {
    case chronicle::ScrollNever: return "Never";
    case chronicle::ScrollAlways: return "Always";
    default: return "Auto";
    }
}

const char* scrollBarName(Qt::ScrollBarPolicy policy)
{
    switch (policy) {
    case Qt::ScrollBarAlwaysOff: return "AlwaysOff";
    case Qt::ScrollBarAlwaysOn: return "AlwaysOn";
    default: return "Auto";
    }
}
}

void chronicle::setCaption(QString& command)
{
    handleCommand(command);
}

// Tests the word against one group of commands after another and returns from the first that fits.
// A word that no group knows falls through to the end and changes nothing, without any message.
void chronicle::handleCommand(QString& command)
{
    // Splits the text into word, sub-words and value: "width.group=80" gives the word "width", one
    // sub-word "group" and the value "80". The value is then read as text, as a switch and as a
    // number, and each command uses the reading it needs.
    const decodeCaptionString caption(command);
    const QByteArray word(caption.command);
    const QString value = velk_fromBytes(caption.value);
    // Only the exact text "true" switches something on; "True" and "1" count as off.
    const bool on = is(caption.value, "true");
    // Text that is not a number gives 0, so each command that uses this must cope with 0.
    // "MaxShow=abc", for example, ends as a limit of 1 in setMaxShow.
    const int number = std::atoi(caption.value);

    if (word == "reset") {
        resetSettings();
        return;
    }
    if (word == "PrintAll") {
        printAll();
        return;
    }
    if (word == "Print") {
        printRange(value);
        return;
    }
    if (word == "PrintPdf") {
        d->printing->setPdfFile(value);
        return;
    }
    // The first pass tries the plain words for the main database, the second the same words with
    // the suffix. "Host_reserve" matches nothing in the first pass and sets the reserve host in
    // the second.
    for (const bool reserve : {false, true}) {
        // A reference, so that the assignments below change the connection's own settings and not
        // a copy.
        dbConnectionSettings& settings
            = reserve ? d->load->connection->reserveSettings : d->load->connection->mainSettings;
        const QByteArray suffix = reserve ? QByteArray("_reserve") : QByteArray();
        if (word == "dbEnable" + suffix) {
            settings.enabled = on;
            applyChanges();
            return;
        }
        for (const databaseText& text : databaseTexts) {
            if (word == text.key + suffix) {
                settings.*text.field = value;
                applyChanges();
                return;
            }
        }
    }
    if (word == "stylesheet") {
        if (caption.subs != 1)
            return;
        QString* style = is(caption.sub[0], "states") ? &d->stylesheetStates
            : is(caption.sub[0], "style")              ? &d->stylesheetStyle
                                                       : nullptr;
        if (style) {
            *style = value;
            // Only the text that has just changed is handed over here; the other one is kept but
            // not applied again.
            velk_stylesheet::getStyle(*style, this);
        }
        return;
    }
    if (word == "font" || word == "fontsize") {
        // Starts from the current font, so that a new family keeps the size and a new size keeps
        // the family. Qt refuses a point size of 0 or less, so a value that is no number leaves
        // the size as it was.
        QFont changed = font();
        if (word == "font")
            changed.setFamily(value);
        else
            changed.setPointSize(number);
        setFont(changed);
        rebuildColumns();
        applyChanges();
        return;
    }
    if (word == "notify") {
        if (caption.subs != 1)
            return;
        if (is(caption.sub[0], "pressed"))
            d->display.notifyPressed = on;
        else if (is(caption.sub[0], "changed"))
            d->display.notifyChanged = on;
        return;
    }
    // Each on/off display setting is a row that pairs its command word with a member of the
    // settings, so a new switch needs no branch of its own here.
    for (const logDisplaySettings::flag& flag : logDisplaySettings::flags) {
        if (word != flag.key)
            continue;
        d->display.*flag.member = on;
        // This one is also held in a static member of the entry class, which the entries of every
        // log control in the process share. The last control to receive the command decides for
        // them all.
        if (flag.member == &logDisplaySettings::showMsec)
            logLbi::showMilliseconds = on;
        rebuildColumns();
        applyChanges();
        return;
    }
    if (word == "OrderBy") {
        d->display.orderBy = value;
        rebuildColumns();
        applyChanges();
        return;
    }
    // Unregistering comes before the assignment, while the old driver name is still in place. With
    // an empty old name there is nothing to undo.
    if (word == "VelkDriver") {
        if (!d->velkDriver.isEmpty())
            d->live->unregisterFromDrivers();
        d->velkDriver = value;
        return;
    }
    if (word == "MaxShow") {
        setMaxShow(number);
        return;
    }
    // The filter receives the whole command, not the split value, because it has sub-words of its
    // own to read.
    if (word == "Filter") {
        d->entryFilter->applyCommand(command);
        applyChanges();
        return;
    }
    if (word == "colour") {
        d->colours->setFromCaption(command);
        applyChanges();
        return;
    }
    if (word == "Slave") {
        if (caption.subs == 1 && is(caption.sub[0], "Navigate"))
            d->slaveNavigate = value;
        else if (caption.subs == 2 && is(caption.sub[0], "Form") && is(caption.sub[1], "Device"))
            d->slaveFormDevice = value;
        return;
    }
    if (word == "width") {
        if (caption.subs != 1)
            return;
        // The names in this table are also the ones that queries and "return=all" put after
        // "width.". An unknown name leaves the columns alone.
        for (const logDisplaySettings::width& width : logDisplaySettings::widths) {
            if (is(caption.sub[0], width.name)) {
                d->display.*width.member = number;
                rebuildColumns();
                applyChanges();
                return;
            }
        }
        return;
    }
    if (word == "LineHeight") {
        if (caption.subs == 1 && is(caption.sub[0], "Minimum")) {
            d->display.lineHeightMinimum = number;
            // Static like the milliseconds switch, so the minimum height holds for the entries of
            // all log controls in the process.
            logLbi::minimumHeight = number;
            rebuildColumns();
            applyChanges();
        }
        return;
    }
    // Auto and Always bring the list up to date on the switch, and Auto also starts its scrolling.
    // Never needs no step here: processReports reads the mode and drops the reports. Any other
    // value keeps the present mode.
    if (word == "scrollMode") {
        if (value == QLatin1String("Auto")) {
            d->display.scrollMode = ScrollAuto;
            updateData();
            StartScroll();
        } else if (value == QLatin1String("Never")) {
            d->display.scrollMode = ScrollNever;
        } else if (value == QLatin1String("Always")) {
            d->display.scrollMode = ScrollAlways;
            updateData();
        }
        return;
    }
    if (word == "scrollBarMode") {
        // Qt's policies are 0 to 2, so -1 can stand for a value that names none of them and is
        // turned away below.
        const Qt::ScrollBarPolicy policy = value == QLatin1String("Auto") ? Qt::ScrollBarAsNeeded
            : value == QLatin1String("AlwaysOff")                          ? Qt::ScrollBarAlwaysOff
            : value == QLatin1String("AlwaysOn")                           ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarPolicy(-1);
        if (policy == Qt::ScrollBarPolicy(-1))
            return;
        setVerticalScrollBarPolicy(policy);
        updateData();
        return;
    }
    if (word == "scroll") {
        const bool top = value == QLatin1String("top");
        if (!top && value != QLatin1String("bottom"))
            return;
        // In an empty list there is no entry to go to, and the current entry is left as it is.
        if (logLbi* entry = top ? firstEntry() : lastEntry())
            setCurrentItem(entry);
        showCurrent();
        // While following is on, the next report shown would become the current entry and pull the
        // list away from the place the host has just asked for.
        if (d->display.scrollMode == ScrollAuto)
            pauseFollowing();
        return;
    }
    // The reply overwrites the caller's text. A key that is not known gives an empty text, so the
    // caller can tell it from a setting with an empty value, which still has its "key=".
    if (word == "return")
        command = answerQuery(value);
}

void chronicle::setMaxShow(int count)
{
    // Keeps the limit between 1 and 2000: 0 becomes 1 and 5000 becomes 2000. At least one row is
    // needed because a full list reuses one of its entries for a new report.
    d->display.maxShow = qBound(1, count, 2000);
    d->live->setCapacity(d->display.maxShow);
    // Entries leave through deleteEntry, so that no pointer to them stays behind in the control's
    // state.
    while (topLevelItemCount() > d->display.maxShow)
        deleteEntry(firstEntry());
    // With 500 entries, a limit of 200 removes 300 and the rest can stay as they are. A limit of
    // 800 leaves room for more, so the change is applied to fill it.
    if (topLevelItemCount() < d->display.maxShow)
        applyChanges();
}

// The key is the full dotted name, such as "Slave.Form.Device", not split as it is for a command.
// The method is const: a query must not change the control.
QString chronicle::answerQuery(const QString& key) const
{
    if (key == QLatin1String("all"))
        return allSettings();
    for (const bool reserve : {false, true}) {
        const dbConnectionSettings& settings
            = reserve ? d->load->connection->reserveSettings : d->load->connection->mainSettings;
        const QString suffix = reserve ? QStringLiteral("_reserve") : QString();
        if (key == QLatin1String("dbEnable") + suffix)
            return setting(key, boolText(settings.enabled));
        for (const databaseText& text : databaseTexts) {
            if (key == QLatin1String(text.key) + suffix)
                return setting(key, settings.*text.field);
        }
    }
    if (key == QLatin1String("stylesheet.style"))
        return setting(key, d->stylesheetStyle);
    if (key == QLatin1String("stylesheet.states"))
        return setting(key, d->stylesheetStates);
    if (key == QLatin1String("Slave.Navigate"))
        return setting(key, d->slaveNavigate);
    if (key == QLatin1String("Slave.Form.Device"))
        return setting(key, d->slaveFormDevice);
    if (key == QLatin1String("PrintPdf"))
        return setting(key, d->printing->pdfFile());
    for (const logDisplaySettings::flag& flag : logDisplaySettings::flags) {
        // SortAscending is passed over, so a query for it alone gets an empty reply; "return=all"
        // still lists it when it differs from the default.
        if (flag.member != &logDisplaySettings::sortAscending && key == QLatin1String(flag.key))
            return setting(key, boolText(d->display.*flag.member));
    }
    if (key == QLatin1String("VelkDriver"))
        return setting(key, d->velkDriver);
    if (key == QLatin1String("MaxShow"))
        return setting(key, QString::number(d->display.maxShow));
    if (key.startsWith(QLatin1String("Filter."))) {
        QString reply;
        return d->entryFilter->queryValue(key, reply) ? reply : QString();
    }
    if (key.startsWith(QLatin1String("Log."))) {
        // The cast relies on the list holding log entries and no other kind of item. These keys
        // describe the current entry, so without one the reply is empty.
        const auto* entry = static_cast<const logLbi*>(currentItem());
        if (!entry)
            return QString();
        if (key == QLatin1String("Log.Device"))
            return setting(key, entry->device());
        if (key == QLatin1String("Log.Process"))
            return setting(key, entry->process());
        if (key == QLatin1String("Log.Group"))
            return setting(key, entry->group());
        if (key == QLatin1String("Log.All"))
            return setting(key, entry->asRevertiveText());
        return QString();
    }
    if (key == QLatin1String("LineHeight.Minimum"))
        return setting(key, QString::number(d->display.lineHeightMinimum));
    for (const logDisplaySettings::width& width : logDisplaySettings::widths) {
        if (key == QLatin1String("width.") + QLatin1String(width.name))
            return setting(key, QString::number(d->display.*width.member));
    }
    if (key == QLatin1String("scrollMode"))
        return setting(key, QLatin1String(scrollModeName(d->display.scrollMode)));
    if (key == QLatin1String("scrollBarMode"))
        return setting(key, QLatin1String(scrollBarName(verticalScrollBarPolicy())));
    return QString();
}

// Writes the settings as lines that setSettings can send back. What is empty or at its default is
// left out, which is why the reader has to start from a reset control.
QString chronicle::allSettings() const
{
    QString reply;
    const auto line = [&reply](const QString& key, const QString& value) {
        reply += setting(key, value);
        reply += QLatin1Char('\n');
    };

    // The database lines are written in any case, even when they are empty or at their defaults.
    for (const bool reserve : {false, true}) {
        const dbConnectionSettings& settings
            = reserve ? d->load->connection->reserveSettings : d->load->connection->mainSettings;
        const QString suffix = reserve ? QStringLiteral("_reserve") : QString();
        line(QLatin1String("dbEnable") + suffix, boolText(settings.enabled));
        for (const databaseText& text : databaseTexts)
            line(QLatin1String(text.key) + suffix, settings.*text.field);
    }

    const QString pdfFile = d->printing->pdfFile();
    const struct
    {
        const char* key;
        // References, not copies: every string named in the table has to live until the loop below
        // has ended, as the local pdfFile does.
        const QString& text;
    } texts[] = {
        {"stylesheet.style", d->stylesheetStyle},
        {"stylesheet.states", d->stylesheetStates},
        {"VelkDriver", d->velkDriver},
        {"Slave.Form.Device", d->slaveFormDevice},
        {"Slave.Navigate", d->slaveNavigate},
        {"PrintPdf", pdfFile},
    };
    for (const auto& text : texts) {
        if (!text.text.isEmpty())
            line(QLatin1String(text.key), text.text);
    }

    const logDisplaySettings& shown = d->display;
    // A freshly built settings object supplies the defaults to compare with. Changing a default
    // there also changes what a saved text means when it lacks that line.
    const logDisplaySettings byDefault;
    for (const logDisplaySettings::flag& flag : logDisplaySettings::flags) {
        if (shown.*flag.member != byDefault.*flag.member)
            line(QLatin1String(flag.key), boolText(shown.*flag.member));
    }

    if (shown.orderBy != byDefault.orderBy)
        line(QStringLiteral("OrderBy"), shown.orderBy);
    if (shown.maxShow != byDefault.maxShow)
        line(QStringLiteral("MaxShow"), QString::number(shown.maxShow));
    // The filter adds its own lines to the same reply, so they must follow the same form of one
    // "key=value" a line.
    d->entryFilter->appendSettings(reply);
    if (shown.lineHeightMinimum != byDefault.lineHeightMinimum)
        line(QStringLiteral("LineHeight.Minimum"), QString::number(shown.lineHeightMinimum));
    for (const logDisplaySettings::width& width : logDisplaySettings::widths) {
        if (shown.*width.member != byDefault.*width.member)
            line(QLatin1String("width.") + QLatin1String(width.name), QString::number(shown.*width.member));
    }
    if (shown.scrollMode != byDefault.scrollMode)
        line(QStringLiteral("scrollMode"), QLatin1String(scrollModeName(d->display.scrollMode)));
    // The scroll bar policy is kept by the view and not in the display settings, so it is compared
    // with Qt's own default.
    if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        line(QStringLiteral("scrollBarMode"), QLatin1String(scrollBarName(verticalScrollBarPolicy())));
    return reply;
}
