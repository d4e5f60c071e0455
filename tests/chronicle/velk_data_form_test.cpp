// The database form control on SQLite files: its commands and replies, the
// bound panel controls, the navigation buttons, the filter a log control
// sends and the ones it must refuse.
#include "FormWidget.h"
#include "deviceTables.h"
#include "qstringPrinter.h"
#include "velk_data_form.h"
#include "velk_debugCapture.h"
#include "velk_label.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Puts a form control beside two labels, sends it caption commands and reads the labels to learn
// which record it is on. formPanel holds the widgets, and its shows() is the point where a test
// waits for a scheduled load to finish. A click on a navigation button changes the labels at once,
// so clicks need no wait. The flag lastSelectEmpty is shared by all forms, so the fixture clears
// it before each test. The deadline, in milliseconds, limits a wait and does not delay one that
// succeeds.
constexpr int deadline = 15000;

// Looks through all descendants of the control, so it is true from the moment a command schedules
// a load until that timer has fired.
bool anyTimerActive(QObject& control)
{
    for (QTimer* timer : control.findChildren<QTimer*>())
        if (timer->isActive())
            return true;
    return false;
}

// A panel with two labels and a form bound to them: device_name to
// "nameLabel", location to "locationLabel".
struct formPanel
{
    formPanel()
    {
        panel.resize(400, 200);
        // The form finds the labels by the object names given here, through the parent that it
        // shares with them.
        form = new velk_data_form(&panel, "form");
        nameLabel = new velk_label(&panel, "nameLabel");
        locationLabel = new velk_label(&panel, "locationLabel");
        form->setGeometry(0, 100, 300, 40);
        panel.show();
    }

    QString send(const QString& command) { return sendCaption(form, command); }

    // A binding names the field first and then the control. Table can be another table as long as
    // it has the fields device_name and location.
    void configure(const QString& file, const QString& table = "devices")
    {
        send("dbDriver=QSQLITE");
        send("Database=" + file);
        send("Table=" + table);
        send("Slave.Field.Add=device_name,nameLabel");
        send("Slave.Field.Add=location,locationLabel");
    }

    // Waits until the form has loaded what its commands asked for and the
    // labels show these texts.
    bool shows(const QString& name, const QString& location)
    {
        // Matching texts are not enough: after a command that leads to the same record the labels
        // are right before the load has begun. The timer covers the time until the load starts and
        // waitingForDatabase() the time it runs, so the texts are those of the finished load.
        return QTest::qWaitFor(
            [&] {
                return !anyTimerActive(*form) && !form->waitingForDatabase() && nameLabel->text() == name
                    && locationLabel->text() == location;
            },
            deadline);
    }

    // Matches the whole text, so "<" does not find "|<". The result is null for a text no button
    // has, and click() passes it on unchecked, so only the four navigation texts may be used.
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    void click(const QString& text) { QTest::mouseClick(button(text), Qt::LeftButton); }

    QWidget panel;
    // The panel owns these three as its children, and they are deleted with it; the pointers only
    // give the tests access.
    velk_data_form* form;
    velk_label* nameLabel;
    velk_label* locationLabel;
};

class formControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(makeSqliteDevices(file(), devices, &error)) << error.toStdString();
        // The flag is static and outlives each form, so a test that ended on an empty result would
        // otherwise pass its value on to the next.
        velk_data_form::lastSelectEmpty = false;
    }

    QString file(const QString& name = "devices.db") const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
    // One copy serves both as the content of the file and as the expected texts, so devices[0] is
    // the record a form shows first.
    const QList<deviceRow> devices = sampleDevices();
};

// The rows share one form, so each reply builds on those above. Bindings are kept by field name:
// the second "name" binding replaces Button1 by Button2, and "return=all" lists location before
// name although it was added later. "reset" empties the settings and bindings but keeps the
// filter, which only "Filter=Clear", in that spelling, or an empty Filter.Set removes.
TEST_F(formControlTest, CommandsAndTheirReplies)
{
    velk_data_form form(nullptr, "form");
    const auto send = [&form](const char* command) { return sendCaption(&form, command).toStdString(); };
    const struct
    {
        const char* name;
        const char* command;
        const char* reply;
    } rows[] = {
        {"fresh all", "return=all", "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\n"},
        {"driver", "dbDriver=QSQLITE", "dbDriver=QSQLITE"},
        {"driver reply", "return=dbDriver", "dbDriver=QSQLITE"},
        {"database", "Database=/data/devices.db", "Database=/data/devices.db"},
        {"database reply", "return=Database", "Database=/data/devices.db"},
        {"host", "Host=db:3306", "Host=db:3306"},
        {"host reply", "return=Host", "Host=db:3306"},
        {"user", "User=panel", "User=panel"},
        {"user reply", "return=User", "User=panel"},
        {"password", "Password=pw", "Password=pw"},
        {"password reply", "return=Password", "Password=pw"},
        {"table", "Table=devices", "Table=devices"},
        {"table reply", "return=Table", "Table=devices"},
        {"filter", "Filter.Set=device_name='a.b'", "Filter.Set=device_name='a.b'"},
        {"filter reply", "return=Filter.Set", "Filter.Set=device_name='a.b'"},
        {"binding", "Slave.Field.Add=name,Button1", "Slave.Field.Add=name,Button1"},
        {"binding replaced", "Slave.Field.Add=name,Button2", "Slave.Field.Add=name,Button2"},
        {"binding sorted before", "Slave.Field.Add=location,Label1", "Slave.Field.Add=location,Label1"},
        {"a slave command of another shape", "Slave.Field=x,y", "Slave.Field=x,y"},
        {"a slave command of three parts", "Slave.Field.Add.More=x,y", "Slave.Field.Add.More=x,y"},
        {"all", "return=all",
         "dbDriver=QSQLITE\nDatabase=/data/devices.db\nHost=db:3306\nUser=panel\nPassword=pw\nTable=devices\n"
         "Slave.Field.Add=location,Label1\nSlave.Field.Add=name,Button2\nFilter.Set=device_name='a.b'\n"},
        {"filter of another shape", "Filter.Add=x='y'", "Filter.Add=x='y'"},
        {"filter unchanged", "return=Filter.Set", "Filter.Set=device_name='a.b'"},
        {"filter clear of another value", "Filter=clear", "Filter=clear"},
        {"filter still unchanged", "return=Filter.Set", "Filter.Set=device_name='a.b'"},
        {"unknown query", "return=Colour", ""},
        {"query in another case", "return=table", ""},
        {"reset", "reset", "reset"},
        {"reset keeps the filter", "return=all",
         "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\nFilter.Set=device_name='a.b'\n"},
        {"filter clear", "Filter=Clear", "Filter=Clear"},
        {"filter cleared", "return=Filter.Set", "Filter.Set="},
        {"empty filter", "Filter.Set=", "Filter.Set="},
        {"no filter line", "return=all", "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(send(row.command), row.reply);
    }
    EXPECT_TRUE(form.windowTitle().isEmpty()) << "the window caption is never changed";

    // Clearing the bindings takes "true" only, and schedules a load either way.
    send("Slave.Field.Add=name,Button1");
    // Lets the loads scheduled by the table above run out, so that the timer seen next belongs to
    // Slave.Field.Clear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anyTimerActive(form); }, deadline));
    send("Slave.Field.Clear=false");
    EXPECT_TRUE(anyTimerActive(form));
    EXPECT_EQ(send("return=all"), "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\nSlave.Field.Add=name,Button1\n");
    send("Slave.Field.Clear=true");
    EXPECT_EQ(send("return=all"), "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anyTimerActive(form); }, deadline));
    send("Colour=red");
    send("return=all");
    EXPECT_FALSE(anyTimerActive(form)) << "unknown commands and queries schedule nothing";
}

// The warning box is modal and sendCaption() does not return until it is closed, so something has
// to answer it from within its own event loop.
TEST_F(formControlTest, BindingTheFormToItselfIsRefusedWithAWarning)
{
    velk_data_form form(nullptr, "form");
    QString title, text;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Until the box is open there is no active modal widget and the cast gives null, so early
        // ticks do nothing and the timer tries again.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    // Has to start before the command is sent, because the call below blocks until the box is
    // accepted.
    answer.start(10);
    sendCaption(&form, "Slave.Field.Add=device_name,form");
    EXPECT_EQ(title, "Database Form");
    EXPECT_EQ(text, "device_name is set to the dbForm control.Operation not valid so ignored.");
    // The refused binding was not stored, so the reply has no Slave.Field.Add line, and no load
    // was scheduled either.
    EXPECT_EQ(sendCaption(&form, "return=all"), "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\n");
    EXPECT_FALSE(anyTimerActive(form));
}

TEST_F(formControlTest, TwoLabelsFollowTheRecordsThroughTheButtons)
{
    formPanel p;
    p.configure(file());
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    EXPECT_FALSE(velk_data_form::lastSelectEmpty);
    EXPECT_FALSE(p.button("<")->isEnabled());
    EXPECT_TRUE(p.button(">")->isEnabled());
    EXPECT_FALSE(p.button("|<")->isEnabled()) << "at the first record it leads nowhere";
    EXPECT_TRUE(p.button(">|")->isEnabled());
    for (QPushButton* b : p.form->findChildren<QPushButton*>())
        EXPECT_GE(b->minimumWidth(), 20) << b->text().toStdString();

    // Each move starts from the record the one before it reached, beginning at 0. With six records
    // ">|" leads to 5, and the ">" after it stays at 5 because that button is disabled there. In
    // the same way "<" after "|<" stays at 0.
    const struct
    {
        const char* button;
        int record;
    } moves[] = {{">", 1}, {">", 2}, {"<", 1}, {">|", 5}, {">", 5}, {"<", 4}, {"|<", 0}, {"<", 0}, {">", 1}};
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.button << " to " << move.record);
        p.click(move.button);
        // Read straight after the click, without a wait, so the labels have to follow within the
        // click itself.
        EXPECT_EQ(p.nameLabel->text(), devices[move.record].name);
        EXPECT_EQ(p.locationLabel->text(), devices[move.record].location);
        EXPECT_EQ(p.button("<")->isEnabled(), move.record > 0);
        EXPECT_EQ(p.button(">")->isEnabled(), move.record < devices.size() - 1);
        EXPECT_EQ(p.button("|<")->isEnabled(), move.record > 0);
        EXPECT_EQ(p.button(">|")->isEnabled(), move.record < devices.size() - 1);
    }
}

TEST_F(formControlTest, RecordsComeInTheOrderOfThePrimaryKey)
{
    // A key of two fields that is not the order the rows were written in.
    {
        // The block closes this connection before the form opens the file.
        sqliteReader writer(file());
        QSqlQuery query(writer.database());
        ASSERT_TRUE(query.exec("CREATE TABLE racks (room TEXT, rack INTEGER, device_name TEXT, location TEXT, "
                               "PRIMARY KEY (room, rack))"));
        // Written in the order b, a, c, d. Sorted by room and then rack they come as d (Apparatus
        // 3), a (Apparatus 9), c (MCR 1), b (MCR 2), so neither the order of writing nor that of
        // the names would pass.
        for (const char* row : {"('MCR', 2, 'b', 'MCR 2')", "('Apparatus', 9, 'a', 'Apparatus 9')",
                                "('MCR', 1, 'c', 'MCR 1')", "('Apparatus', 3, 'd', 'Apparatus 3')"})
            ASSERT_TRUE(query.exec(QString("INSERT INTO racks VALUES ") + row));
    }
    formPanel p;
    p.configure(file(), "racks");
    QStringList order;
    ASSERT_TRUE(p.shows("d", "Apparatus 3"));
    // The text is taken before the click, so four rounds collect four records; the last click
    // falls on a disabled button and changes nothing.
    for (int i = 0; i < 4; ++i) {
        order.append(p.locationLabel->text());
        p.click(">");
    }
    EXPECT_EQ(order, QStringList({"Apparatus 3", "Apparatus 9", "MCR 1", "MCR 2"}));
}

TEST_F(formControlTest, ManyRecordsAreReadAsTheButtonsReachThem)
{
    QList<deviceRow> many;
    // The number in each name equals the id, so a label tells exactly which record is shown.
    for (int id = 1; id <= 600; ++id)
        many.append({id, QString("device %1").arg(id), QString("rack %1").arg(id), "gpi"});
    QString error;
    ASSERT_TRUE(makeSqliteDevices(file("many.db"), many, &error)) << error.toStdString();
    formPanel p;
    p.configure(file("many.db"));
    ASSERT_TRUE(p.shows("device 1", "rack 1"));
    // Jumping to the end has to reach record 600 itself and not the last of the records read so
    // far, and ">" must then be disabled.
    p.click(">|");
    EXPECT_EQ(p.nameLabel->text(), "device 600");
    EXPECT_FALSE(p.button(">")->isEnabled());
    p.click("|<");
    // From record 1, 300 single steps end at 301; a step lost or made twice on the way would show
    // in the number.
    for (int i = 0; i < 300; ++i)
        p.click(">");
    EXPECT_EQ(p.nameLabel->text(), "device 301");
}

// Each of the two bad bindings fails in its own way: "nowhere" is no control on the panel, and
// no_such_field is no field of the table. The second one names nameLabel, which must still show
// device_name through its good binding.
TEST_F(formControlTest, ControlThatCannotBeFoundIsSkippedAndTheOthersStillWork)
{
    formPanel p;
    velk_debugCapture capture;
    p.configure(file());
    p.send("Slave.Field.Add=kind,nowhere");
    p.send("Slave.Field.Add=no_such_field,nameLabel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains("Failed to find button - nowhere"); }, deadline));
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    EXPECT_TRUE(capture.contains("velk_data_form::updateConfig() - no field no_such_field in table devices"));

    // A form without a parent finds nothing.
    velk_data_form alone(nullptr, "alone");
    sendCaption(&alone, "dbDriver=QSQLITE");
    sendCaption(&alone, "Database=" + file());
    sendCaption(&alone, "Table=devices");
    sendCaption(&alone, "Slave.Field.Add=device_name,nameLabel");
    // Both forms write to the same capture. The first one found nameLabel, so the single line
    // comes from the form without a parent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.count("Failed to find button - nameLabel") == 1; }, deadline));
}

TEST_F(formControlTest, ProxyReadsAndWritesItsControlThroughCaptions)
{
    QWidget panel;
    auto* label = new velk_label(&panel, "label");
    auto* plain = new QWidget(&panel);
    label->setText("a=b");
    FormWidget proxy(&panel, label);
    EXPECT_FALSE(proxy.isVisible());
    // The label's answer is cut at its first "=", so a text that contains "=" itself comes back
    // whole.
    EXPECT_EQ(proxy.property("content").toString(), "a=b") << "what follows the first = of the answer";
    proxy.setProperty("content", "Studio B");
    EXPECT_EQ(label->text(), "Studio B");
    // The user property is the one Qt's QDataWidgetMapper reads and writes when a mapping names no
    // property.
    EXPECT_STREQ(proxy.metaObject()->userProperty().name(), "content");
    EXPECT_TRUE(proxy.metaObject()->userProperty().isStored());
    EXPECT_TRUE(proxy.metaObject()->userProperty().isDesignable());
    EXPECT_TRUE(proxy.metaObject()->userProperty().isScriptable());

    // A control that takes no captions leaves the query as it was.
    FormWidget deaf(&panel, plain);
    // The query comes back unanswered, and cutting it behind its first "=" leaves the word "text".
    EXPECT_EQ(deaf.content(), "text");
    deaf.setContent("ignored");

    // A control that has gone reads as empty.
    delete label;
    // The proxy has to notice that its control was deleted: reading gives an empty text, and
    // writing afterwards must not touch the deleted label.
    EXPECT_EQ(proxy.content(), "");
    proxy.setContent("nobody");
}

TEST_F(formControlTest, FilterFromTheLogControlShowsThatDevice)
{
    formPanel p;
    p.configure(file());
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));

    // As the log control writes a device's condition: quotes doubled.
    for (const deviceRow& device : {devices[2], devices[3], devices[4]}) {
        SCOPED_TRACE(device.name.toStdString());
        // Doubling the quotes keeps the name one SQL value: a name such as it's becomes 'it''s' in
        // the condition.
        QString quoted = device.name;
        quoted.replace("'", "''");
        p.send("Filter.Set=device_name='" + quoted + "'");
        ASSERT_TRUE(p.shows(device.name, device.location));
        for (const char* button : {"|<", "<", ">", ">|"})
            EXPECT_FALSE(p.button(button)->isEnabled()) << button << ": one record, nowhere to go";
    }
    p.send("Filter.Set=kind='camera' AND location='Studio B'");
    ASSERT_TRUE(p.shows(devices[2].name, devices[2].location));
    // Two records match, devices[2] and devices[4]. The form starts at the first of them, and ">"
    // skips the record in between, which the filter leaves out.
    p.send("Filter.Set=kind='camera'");
    ASSERT_TRUE(p.shows(devices[2].name, devices[2].location));
    p.click(">");
    EXPECT_EQ(p.nameLabel->text(), devices[4].name);
    // A number stands without quotes. Ids count from 1 and the list from 0, so id 6 is devices[5].
    p.send("Filter.Set=id=6");
    ASSERT_TRUE(p.shows(devices[5].name, devices[5].location));

    // A device without a record empties the labels.
    p.send("Filter.Set=device_name='not a device'");
    ASSERT_TRUE(p.shows("", ""));
    EXPECT_TRUE(velk_data_form::lastSelectEmpty);
    for (const char* button : {"|<", "<", ">", ">|"})
        EXPECT_FALSE(p.button(button)->isEnabled()) << button;

    p.send("Filter=Clear");
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    EXPECT_FALSE(velk_data_form::lastSelectEmpty);
}

// A refused filter must select nothing. Falling back to no filter would show the first record, as
// if the condition had matched it.
TEST_F(formControlTest, NoFilterTextReachesAnotherTableOrChangesTheDatabase)
{
    const char* const refusedFilters[] = {
        "device_name='x' OR 1=1",
        "device_name='x' OR device_name<>'x'",
        "device_name='x'; DROP TABLE secrets",
        "device_name='x'; DELETE FROM devices",
        "device_name='x' -- the rest",
        "device_name='x' /* the rest */",
        "device_name=(SELECT secret FROM secrets)",
        "device_name IN (SELECT secret FROM secrets)",
        "EXISTS (SELECT * FROM secrets)",
        "device_name='x' UNION SELECT id, secret, secret, secret FROM secrets",
        "1=1",
        "secret='the-secret-value'",
        "device_name='x' AND secret='y'",
        "device_name=location",
        "device_name='unterminated",
    };
    formPanel p;
    p.configure(file());
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    for (const char* filter : refusedFilters) {
        SCOPED_TRACE(filter);
        velk_debugCapture capture;
        p.send(QString("Filter.Set=") + filter);
        // Waiting for the refusal of this very filter comes first, because from the second filter
        // on the labels are already empty and shows("", "") would prove nothing. The reason stands
        // in the middle of the line, so only its start and its end are compared.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& line : capture.lines())
                    if (line.startsWith("velk_data_form::updateConfig() - Filter.Set refused, ")
                        && line.endsWith(QString(": ") + filter))
                        return true;
                return false;
            },
            deadline))
            << capture.lines().join("\n").toStdString();
        EXPECT_TRUE(p.shows("", ""));
        EXPECT_TRUE(velk_data_form::lastSelectEmpty);
        EXPECT_EQ(p.send("return=Filter.Set"), QString("Filter.Set=") + filter) << "kept as given";
    }

    // SQL inside a quoted value is only text to compare with.
    const char* const takenAsText[] = {
        "device_name='x'' OR ''1''=''1'",
        "device_name='x''; DROP TABLE secrets; --'",
        "device_name='x'' UNION SELECT id, secret, secret, secret FROM secrets --'",
    };
    for (const char* filter : takenAsText) {
        SCOPED_TRACE(filter);
        // Returning to the first record between the filters fills the labels again, so the empty
        // texts that follow are the work of the next filter. In the first one the doubled quotes
        // make a single value, x' OR '1'='1, which is no device's name.
        p.send("Filter=Clear");
        ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
        p.send(QString("Filter.Set=") + filter);
        ASSERT_TRUE(p.shows("", ""));
    }

    // Reads the file through a connection of its own, so the result does not depend on what the
    // form shows. Comparing the whole name column also reveals a deleted or renamed device.
    sqliteReader reader(file());
    EXPECT_TRUE(secretsIntact(reader.database()));
    QStringList names;
    for (const deviceRow& device : devices)
        names.append(device.name);
    EXPECT_EQ(deviceColumn(reader.database(), "device_name"), names);
}

// The flag is already true when the second form gets its empty result. A form that emptied its
// labels only when the flag changes would go on showing the old record here.
TEST_F(formControlTest, EmptySelectOfAnotherFormStillEmptiesThisOnesLabels)
{
    formPanel first;
    formPanel second;
    first.configure(file());
    second.configure(file());
    ASSERT_TRUE(first.shows(devices[0].name, devices[0].location));
    ASSERT_TRUE(second.shows(devices[0].name, devices[0].location));

    first.send("Filter.Set=device_name='nothing here'");
    ASSERT_TRUE(first.shows("", ""));
    // The case means nothing unless the flag is set before the second form loads, hence an ASSERT.
    ASSERT_TRUE(velk_data_form::lastSelectEmpty);
    second.send("Filter.Set=device_name='nothing either'");
    EXPECT_TRUE(second.shows("", ""));
}

TEST_F(formControlTest, NewDatabaseSettingsTakeEffectOnAConnectedForm)
{
    // The record keeps its name and changes only its location, so the location label shows which
    // of the two files was read.
    QList<deviceRow> other = devices.mid(0, 1);
    other[0].location = "Outside broadcast truck";
    QString error;
    ASSERT_TRUE(makeSqliteDevices(file("other.db"), other, &error)) << error.toStdString();
    velk_debugCapture capture;
    formPanel p;
    p.configure(file());
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 1);

    // While the settings stay, a load uses the open connection.
    p.send("Table=devices");
    // The click comes while the load is still scheduled. The load then puts the form back on the
    // first record, whichever record the click had reached.
    p.click(">");
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 1);

    p.send("Database=" + file("other.db"));
    ASSERT_TRUE(p.shows(devices[0].name, "Outside broadcast truck"));
    // The second attempt is due to the changed Database setting; sending Table= again added none.
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 2);
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains("still in use")) << line.toStdString();
}

TEST_F(formControlTest, MissingTableAndMissingDatabaseAreReported)
{
    formPanel p;
    p.configure(file());
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    velk_debugCapture capture;
    p.send("Table=nosuch");
    ASSERT_TRUE(p.shows("", ""));
    // The description of the database follows this text, so the captured lines are searched for
    // the fixed part only.
    const QString missing = "velk_data_form::updateConfig() - Can't find table nosuch in database ";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !capture.lines().filter(missing).isEmpty(); }, deadline));

    p.send("Table=devices");
    ASSERT_TRUE(p.shows(devices[0].name, devices[0].location));
    capture.clear();
    p.send("Database=/nonexistent-folder/for/sure/devices.db");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return capture.contains("Failed to connect to database - SQL Connection error"); }, deadline))
        << capture.lines().join("\n").toStdString();
    // The count is exact because the capture was cleared before the setting changed: three
    // attempts, then the error. A failed connection leaves the labels as they were, whereas a
    // missing table empties them.
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 3);
    EXPECT_EQ(p.nameLabel->text(), devices[0].name) << "the controls keep their texts";
}

TEST_F(formControlTest, ResetEmptiesTheBoundControlsAndTeardownSaysSo)
{
    auto p = std::make_unique<formPanel>();
    p->configure(file());
    ASSERT_TRUE(p->shows(devices[0].name, devices[0].location));
    p->send("reset");
    // Checked without a wait: "reset" empties the bound labels during the call and not in a later
    // load.
    EXPECT_EQ(p->nameLabel->text(), "");
    EXPECT_EQ(p->locationLabel->text(), "");

    velk_debugCapture capture;
    // Taken after "reset", with the form's connection still in the list: the reset does not close
    // it, so deleting the form has to bring the number down by one.
    const QStringList before = QSqlDatabase::connectionNames();
    // Deleting a child takes it off its parent's list, so the panel does not delete the form
    // again. The pointer in p must not be used after this.
    delete p->form;
    EXPECT_EQ(capture.lines(), QStringList({"stop the connection thread", "wait for connection thread to terminate",
                                            "delete connection object"}));
    // Its connection went with it.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before.size() - 1);
}

} // namespace
