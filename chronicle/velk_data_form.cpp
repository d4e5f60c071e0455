/*
 * Shows one record of a table in other controls of the panel and moves between records. A command
 * arms connectDbTimer; connectDb() goes straight to updateConfig() on a usable connection, or else
 * starts an attempt and polls through updateConfigTimer. The read comes back to loadRecords(),
 * which rebuilds the proxies from the bindings and lets showRecords() build the model and the
 * mapper that fills them. `records` and `mapper` are made and dropped together, and the buttons
 * follow the mapper's position.
 */
#include "velk_data_form.h"

#include "FormWidget.h"
#include "dataSourceCaption.h"
#include "dbConnection.h"
#include "decodeCaptionString.h"
#include "formFilter.h"
#include "gridTableModel.h"
#include "velk_text.h"

#include <QDataWidgetMapper>
#include <QDebug>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <cstring>

bool velk_data_form::lastSelectEmpty = false;

namespace {
bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
}

velk_data_form::velk_data_form(QWidget* parent, const char* name)
    : QWidget(parent)
    , source("velk_data_form::updateConfig()")
    , connectDbTimer(new QTimer(this))
    , updateConfigTimer(new QTimer(this))
{
    setObjectName(QString::fromUtf8(name));
    connectDbTimer->setSingleShot(true);
    updateConfigTimer->setSingleShot(true);
    connect(connectDbTimer, &QTimer::timeout, this, &velk_data_form::connectDb);
    connect(updateConfigTimer, &QTimer::timeout, this, &velk_data_form::updateConfig);
    // Direct, so that the records are gone before the emitter goes on to replace the connection.
    connect(&source.connection(), &dbConnection::connectionAboutToBeReplaced, this, &velk_data_form::dropRecords,
            Qt::DirectConnection);
    // May run before the buttons exist because it never reaches updateButtons(); dropRecords()
    // does, and must not be called this early.
    resetSettings();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    const auto button = [this, layout](const char* text, void (velk_data_form::*move)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setMinimumWidth(20);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, move);
        return b;
    };
    firstButton = button("|<", &velk_data_form::first);
    prevButton = button("<", &velk_data_form::prev);
    nextButton = button(">", &velk_data_form::next);
    lastButton = button(">|", &velk_data_form::last);
    updateButtons();
}

// The mapper goes before the proxies it writes to. The buttons still exist here, as child widgets
// are deleted after this body, so dropRecords() can update them.
velk_data_form::~velk_data_form()
{
    dropRecords();
    for (const binding& b : proxies)
        delete b.proxy;
}

// Leaves `filter` as it is; "Filter=Clear" empties it.
void velk_data_form::resetSettings()
{
    source.connection().mainSettings = resetMainSettings();
    tableName.clear();
    clearBindings();
}

// The dotted parts of a command arrive in caption.sub: "Slave.Field.Add=name,edit1" has the word
// "Slave", the parts "Field" and "Add", and the value "name,edit1". A command that nothing here
// recognizes returns without a reload.
void velk_data_form::setCaption(QString& command)
{
    const decodeCaptionString caption(command);
    const QByteArray word(caption.command);
    const QString value = velk_fromBytes(caption.value);

    if (word == "return") {
        command = answerQuery(value);
        return;
    }
    if (word == "reset") {
        resetSettings();
    } else if (word == "Slave" && caption.subs == 2 && is(caption.sub[0], "Field") && is(caption.sub[1], "Clear")) {
        if (value == QLatin1String("true"))
            clearBindings();
    } else if (word == "Slave" && caption.subs == 2 && is(caption.sub[0], "Field") && is(caption.sub[1], "Add")) {
        // Returns early because addBinding() schedules the reload itself, and schedules none when
        // it refuses the binding.
        addBinding(value);
        return;
    } else if (word == "Filter" && caption.subs == 0 && value == QLatin1String("Clear")) {
        filter.clear();
    } else if (word == "Filter" && caption.subs == 1 && is(caption.sub[0], "Set")) {
        // Kept as given; what it may select is decided when it is applied.
        filter = value;
    } else if (!applyDataSourceCaption(caption.command, value, &source.connection().mainSettings, &tableName)) {
        return;
    }
    applyChanges();
}

// "name,edit1" binds field "name" to control "edit1"; text after a second comma is ignored and
// spaces are kept. Without a comma the control name is empty, and bindControls() later skips the
// entry.
void velk_data_form::addBinding(const QString& value)
{
    const QStringList pieces = value.split(QLatin1Char(','));
    const QString field = pieces.value(0);
    const QString control = pieces.value(1);
    if (control == objectName()) {
        QMessageBox::warning(this, QStringLiteral("Database Form"),
                             field + QLatin1String(" is set to the dbForm control.Operation not valid so ignored."));
        return;
    }
    // The map holds one control per field, so adding a field again replaces its earlier control.
    fieldBindings.insert(field, control);
    applyChanges();
}

// The controls are emptied first, while there are proxies to reach them through, and the mapper
// lets go of the proxies before they are deleted. The records stay until the next load.
void velk_data_form::clearBindings()
{
    clearControls();
    if (mapper)
        mapper->clearMapping();
    for (const binding& b : proxies)
        delete b.proxy;
    proxies.clear();
    fieldBindings.clear();
}

// Bindings are listed in the order of their field names, as the map sorts them, not in the order
// they were added.
QString velk_data_form::answerQuery(const QString& key) const
{
    if (key == QLatin1String("all")) {
        QString reply = dataSourceLines(source.connection().mainSettings, tableName);
        for (auto b = fieldBindings.cbegin(); b != fieldBindings.cend(); ++b)
            reply += QLatin1String("Slave.Field.Add=") + b.key() + QLatin1Char(',') + b.value() + QLatin1Char('\n');
        if (!filter.isEmpty())
            reply += QLatin1String("Filter.Set=") + filter + QLatin1Char('\n');
        return reply;
    }
    const QString reply = dataSourceAnswer(key, source.connection().mainSettings, tableName);
    if (!reply.isNull())
        return reply;
    if (key == QLatin1String("Filter.Set"))
        return QLatin1String("Filter.Set=") + filter;
    return QString();
}

void velk_data_form::dummy() {}

void velk_data_form::applyChanges()
{
    connectDbTimer->stop();
    connectDbTimer->start(10);
}

void velk_data_form::connectDb()
{
    // A connection made with settings from before the latest change is made
    // again, so that the form reads the database it is set to.
    source.dropReads();
    // A new filter or binding alone needs no new connection: the records are read again at once on
    // the open one.
    if (source.cycle().openWithCurrentSettings()) {
        updateConfig();
        return;
    }
    source.cycle().startStep();
    updateConfigTimer->start(50);
}

void velk_data_form::updateConfig()
{
    switch (source.poll(QStringLiteral("Failed to connect to database - "))) {
    case tableSource::Retry:
        connectDb();
        return;
    case tableSource::GaveUp:
        return;
    case tableSource::Ready:
        break;
    }
    // The filter as given is parsed here; its condition is made for the
    // table's fields on the database thread, or refused.
    QList<formFilterTerm> terms;
    QString why;
    const bool parsed = parseFormFilter(filter, &terms, &why);
    // Runs on the database thread, so it holds copies of the parsed terms and the reason; a later
    // command may change `filter` meanwhile.
    const tableCondition narrow = [parsed, terms, why](const QSqlRecord& fields, const QSqlDriver* driver,
                                                       QString* condition, QVariantList* values, QString* refusal) {
        *refusal = why;
        // A filter that did not parse returns false with the parser's reason, and its terms are
        // never turned into a condition.
        return parsed && formFilterCondition(terms, fields, driver, condition, values, refusal);
    };
    source.read(tableName, narrow, [this](const tableContents& contents) { loadRecords(contents); });
}

void velk_data_form::loadRecords(const tableContents& contents)
{
    // Binding comes first so that there are proxies to clear and map, even when the read failed.
    // The flag tested next still tells of an earlier select, since showRecords() sets it anew
    // below. A result other than Read shows no record.
    bindControls();
    if (!lastSelectEmpty)
        clearControls();
    if (contents.result == tableContents::Refused)
        qDebug().noquote() << QLatin1String("velk_data_form::updateConfig() - Filter.Set refused, ")
                + contents.refusal + QLatin1String(": ") + filter;
    showRecords(contents.result == tableContents::Read ? new gridTableModel(contents, false, this) : nullptr);
}

void velk_data_form::bindControls()
{
    if (mapper)
        mapper->clearMapping();
    for (const binding& b : proxies)
        delete b.proxy;
    proxies.clear();
    // The search starts at the form's parent and goes down through nested widgets. Without a
    // parent no control is found, and each binding gives a debug line.
    QWidget* panel = parentWidget();
    for (auto b = fieldBindings.cbegin(); b != fieldBindings.cend(); ++b) {
        // An empty name would match any unnamed widget.
        QWidget* control = panel && !b.value().isEmpty() ? panel->findChild<QWidget*>(b.value()) : nullptr;
        if (!control) {
            qDebug().noquote() << QLatin1String("Failed to find button - ") + b.value();
            continue;
        }
        proxies.append({b.key(), new FormWidget(this, control)});
    }
}

// A null model and one without rows are treated alike: the controls are emptied and the buttons
// disabled.
void velk_data_form::showRecords(gridTableModel* selected)
{
    dropRecords();
    lastSelectEmpty = !selected || selected->rowCount() == 0;
    if (lastSelectEmpty) {
        // Never leave a control showing a record that was not selected.
        delete selected;
        clearControls();
        updateButtons();
        return;
    }
    records = selected;
    mapper = new QDataWidgetMapper(this);
    // With manual submit the mapper does not write a control's content back into the records by
    // itself.
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper->setModel(records);
    for (const binding& b : proxies) {
        // The field's position in the list serves as the model's column: with fields id, name,
        // address, a binding for "address" maps section 2. An unknown field is reported and the
        // other bindings are still mapped.
        const int section = records->contents().fields.indexOf(b.field);
        if (section < 0) {
            qDebug().noquote() << QLatin1String("velk_data_form::updateConfig() - no field ") + b.field
                    + QLatin1String(" in table ") + records->contents().table;
            continue;
        }
        mapper->addMapping(b.proxy, section);
    }
    connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, &velk_data_form::updateButtons);
    // Comes after the mappings, since moving to a record is what fills the mapped proxies.
    mapper->toFirst();
    updateButtons();
}

// The mapper is deleted before the model it reads. Both pointers are set to null because this runs
// repeatedly and the navigation methods test `mapper`.
void velk_data_form::dropRecords()
{
    delete mapper;
    mapper = nullptr;
    delete records;
    records = nullptr;
    updateButtons();
}

// Reaches controls through their proxies, so before the first load, or after clearBindings(), it
// does nothing.
void velk_data_form::clearControls()
{
    for (const binding& b : proxies)
        b.proxy->setContent(QString());
}

void velk_data_form::updateButtons()
{
    // With 3 records, index 0 enables the forward pair (1 < 3) and index 2 the backward pair, as 3
    // < 3 fails. A single record, or no mapper (-1), disables all four.
    const int at = mapper ? mapper->currentIndex() : -1;
    const bool before = at > 0;
    const bool after = records && at >= 0 && at + 1 < records->rowCount();
    // "|<" and ">|" go where "<" and ">" lead, so each pair is enabled alike.
    firstButton->setEnabled(before);
    prevButton->setEnabled(before);
    nextButton->setEnabled(after);
    lastButton->setEnabled(after);
}

// This and the other moves can be called while no records are held, as between a dropped
// connection and the next load; they then do nothing.
void velk_data_form::first()
{
    if (mapper)
        mapper->toFirst();
}

void velk_data_form::prev()
{
    if (mapper)
        mapper->toPrevious();
}

// On the last record toNext() stays where it is, as the mapper ignores an index outside the model.
void velk_data_form::next()
{
    if (mapper)
        mapper->toNext();
}

void velk_data_form::last()
{
    if (mapper)
        mapper->toLast();
}

