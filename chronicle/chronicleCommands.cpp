// The log control's caption commands, its queries and its "return=all".
#include "chronicle.h"

#include "dbConnection.h"
#include "decodeCaptionString.h"
#include "logFilter.h"
#include "logLbi.h"
#include "logLbiColour.h"
#include "logPrinter.h"
#include "logQueue.h"
#include "velk_cachedData.h"
#include "velk_text.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>

// The display flags in the order of "return=all"; each has a query of its
// own except SortAscending.
struct chronicle::flagSetting
{
    const char* key;
    bool chronicle::*member;
    bool byDefault;
};

const chronicle::flagSetting chronicle::flagSettings[] = {
    {"ShowDateTime", &chronicle::showDateTime, true},
    {"ShowMsec", &chronicle::showMsec, false},
    {"ShowGroup", &chronicle::showGroup, true},
    {"ShowDevice", &chronicle::showDevice, true},
    {"ShowLocation", &chronicle::showLocation, false},
    {"ShowProcess", &chronicle::showProcess, true},
    {"ShowState", &chronicle::showState, true},
    {"ShowLevel", &chronicle::showLevel, true},
    {"ShowText", &chronicle::showText, true},
    {"notify.pressed", &chronicle::notifyPressed, true},
    {"notify.changed", &chronicle::notifyChanged, true},
    {"ShowIfNoGroup", &chronicle::showIfNoGroup, false},
    {"SortAscending", &chronicle::sortAscending, true},
    {"ShowSingleInstance", &chronicle::showSingleInstance, false},
};

// The column widths, by the sub-key of "width".
struct chronicle::widthSetting
{
    const char* name;
    int chronicle::*member;
    int byDefault;
};

const chronicle::widthSetting chronicle::widthSettings[] = {
    {"dateTime", &chronicle::widthDateTime, 200}, {"group", &chronicle::widthGroup, 100},
    {"device", &chronicle::widthDevice, 100},     {"location", &chronicle::widthLocation, 100},
    {"process", &chronicle::widthProcess, 100},   {"state", &chronicle::widthState, 50},
    {"level", &chronicle::widthLevel, 100},
};

namespace {
// The text settings of one database, in the order of "return=all".
struct databaseText
{
    const char* key;
    QString dbConnectionSettings::*field;
};

const databaseText databaseTexts[] = {
    {"dbDriver", &dbConnectionSettings::driver},   {"Database", &dbConnectionSettings::databaseName},
    {"Host", &dbConnectionSettings::hostName},     {"User", &dbConnectionSettings::userName},
    {"Password", &dbConnectionSettings::password},
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString setting(const QString& key, const QString& value)
{
    return key + QLatin1Char('=') + value;
}

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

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

void chronicle::handleCommand(QString& command)
{
    const decodeCaptionString caption(command);
    const QByteArray word(caption.command);
    const QString value = velk_fromBytes(caption.value);
    const bool on = is(caption.value, "true");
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
        printer->setPdfFile(value);
        return;
    }
    for (const bool reserve : {false, true}) {
        dbConnectionSettings& settings = reserve ? connection->reserveSettings : connection->mainSettings;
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
        QString* style = is(caption.sub[0], "states") ? &stylesheetStates
            : is(caption.sub[0], "style")              ? &stylesheetStyle
                                                       : nullptr;
        if (style) {
            *style = value;
            velk_stylesheet::getStyle(*style, this);
        }
        return;
    }
    if (word == "font" || word == "fontsize") {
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
            notifyPressed = on;
        else if (is(caption.sub[0], "changed"))
            notifyChanged = on;
        return;
    }
    for (const flagSetting& flag : flagSettings) {
        if (word != flag.key)
            continue;
        this->*flag.member = on;
        if (flag.member == &chronicle::showMsec)
            logLbi::showMilliseconds = on;
        rebuildColumns();
        applyChanges();
        return;
    }
    if (word == "OrderBy") {
        orderBy = value;
        rebuildColumns();
        applyChanges();
        return;
    }
    if (word == "VelkDriver") {
        if (!velkDriver.isEmpty())
            unregisterFromDrivers();
        velkDriver = value;
        return;
    }
    if (word == "MaxShow") {
        setMaxShow(number);
        return;
    }
    if (word == "Filter") {
        entryFilter->applyCommand(command);
        applyChanges();
        return;
    }
    if (word == "colour") {
        colours->setFromCaption(command);
        applyChanges();
        return;
    }
    if (word == "Slave") {
        if (caption.subs == 1 && is(caption.sub[0], "Navigate"))
            slaveNavigate = value;
        else if (caption.subs == 2 && is(caption.sub[0], "Form") && is(caption.sub[1], "Device"))
            slaveFormDevice = value;
        return;
    }
    if (word == "width") {
        if (caption.subs != 1)
            return;
        for (const widthSetting& width : widthSettings) {
            if (is(caption.sub[0], width.name)) {
                this->*width.member = number;
                rebuildColumns();
                applyChanges();
                return;
            }
        }
        return;
    }
    if (word == "LineHeight") {
        if (caption.subs == 1 && is(caption.sub[0], "Minimum")) {
            lineHeightMinimum = number;
            logLbi::minimumHeight = number;
            rebuildColumns();
            applyChanges();
        }
        return;
    }
    if (word == "scrollMode") {
        if (value == QLatin1String("Auto")) {
            scrollMode = ScrollAuto;
            updateData();
            StartScroll();
        } else if (value == QLatin1String("Never")) {
            scrollMode = ScrollNever;
        } else if (value == QLatin1String("Always")) {
            scrollMode = ScrollAlways;
            updateData();
        }
        return;
    }
    if (word == "scrollBarMode") {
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
        if (logLbi* entry = top ? firstEntry() : lastEntry())
            setCurrentItem(entry);
        showCurrent();
        if (scrollMode == ScrollAuto)
            pauseFollowing();
        return;
    }
    if (word == "return")
        command = answerQuery(value);
}

void chronicle::setMaxShow(int count)
{
    maxShow = qBound(1, count, 2000);
    queue->setCapacity(maxShow);
    while (topLevelItemCount() > maxShow)
        deleteEntry(firstEntry());
    if (topLevelItemCount() < maxShow)
        applyChanges();
}

QString chronicle::answerQuery(const QString& key) const
{
    if (key == QLatin1String("all"))
        return allSettings();
    for (const bool reserve : {false, true}) {
        const dbConnectionSettings& settings = reserve ? connection->reserveSettings : connection->mainSettings;
        const QString suffix = reserve ? QStringLiteral("_reserve") : QString();
        if (key == QLatin1String("dbEnable") + suffix)
            return setting(key, boolText(settings.enabled));
        for (const databaseText& text : databaseTexts) {
            if (key == QLatin1String(text.key) + suffix)
                return setting(key, settings.*text.field);
        }
    }
    if (key == QLatin1String("stylesheet.style"))
        return setting(key, stylesheetStyle);
    if (key == QLatin1String("stylesheet.states"))
        return setting(key, stylesheetStates);
    if (key == QLatin1String("Slave.Navigate"))
        return setting(key, slaveNavigate);
    if (key == QLatin1String("Slave.Form.Device"))
        return setting(key, slaveFormDevice);
    if (key == QLatin1String("PrintPdf"))
        return setting(key, printer->pdfFile());
    for (const flagSetting& flag : flagSettings) {
        if (flag.member != &chronicle::sortAscending && key == QLatin1String(flag.key))
            return setting(key, boolText(this->*flag.member));
    }
    if (key == QLatin1String("VelkDriver"))
        return setting(key, velkDriver);
    if (key == QLatin1String("MaxShow"))
        return setting(key, QString::number(maxShow));
    if (key.startsWith(QLatin1String("Filter."))) {
        QString reply;
        return entryFilter->queryValue(key, reply) ? reply : QString();
    }
    if (key.startsWith(QLatin1String("Log."))) {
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
        return setting(key, QString::number(lineHeightMinimum));
    for (const widthSetting& width : widthSettings) {
        if (key == QLatin1String("width.") + QLatin1String(width.name))
            return setting(key, QString::number(this->*width.member));
    }
    if (key == QLatin1String("scrollMode"))
        return setting(key, QLatin1String(scrollModeName(scrollMode)));
    if (key == QLatin1String("scrollBarMode"))
        return setting(key, QLatin1String(scrollBarName(verticalScrollBarPolicy())));
    return QString();
}

QString chronicle::allSettings() const
{
    QString reply;
    const auto line = [&reply](const QString& key, const QString& value) {
        reply += setting(key, value);
        reply += QLatin1Char('\n');
    };

    for (const bool reserve : {false, true}) {
        const dbConnectionSettings& settings = reserve ? connection->reserveSettings : connection->mainSettings;
        const QString suffix = reserve ? QStringLiteral("_reserve") : QString();
        line(QLatin1String("dbEnable") + suffix, boolText(settings.enabled));
        for (const databaseText& text : databaseTexts)
            line(QLatin1String(text.key) + suffix, settings.*text.field);
    }

    const QString pdfFile = printer->pdfFile();
    const struct
    {
        const char* key;
        const QString& text;
    } texts[] = {
        {"stylesheet.style", stylesheetStyle}, {"stylesheet.states", stylesheetStates}, {"VelkDriver", velkDriver},
        {"Slave.Form.Device", slaveFormDevice}, {"Slave.Navigate", slaveNavigate},   {"PrintPdf", pdfFile},
    };
    for (const auto& text : texts) {
        if (!text.text.isEmpty())
            line(QLatin1String(text.key), text.text);
    }

    for (const flagSetting& flag : flagSettings) {
        if (this->*flag.member != flag.byDefault)
            line(QLatin1String(flag.key), boolText(this->*flag.member));
    }

    if (orderBy != QLatin1String("Date & Time"))
        line(QStringLiteral("OrderBy"), orderBy);
    if (maxShow != 500)
        line(QStringLiteral("MaxShow"), QString::number(maxShow));
    entryFilter->appendSettings(reply);
    if (lineHeightMinimum != 0)
        line(QStringLiteral("LineHeight.Minimum"), QString::number(lineHeightMinimum));
    for (const widthSetting& width : widthSettings) {
        if (this->*width.member != width.byDefault)
            line(QLatin1String("width.") + QLatin1String(width.name), QString::number(this->*width.member));
    }
    if (scrollMode != ScrollAuto)
        line(QStringLiteral("scrollMode"), QLatin1String(scrollModeName(scrollMode)));
    if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        line(QStringLiteral("scrollBarMode"), QLatin1String(scrollBarName(verticalScrollBarPolicy())));
    return reply;
}
