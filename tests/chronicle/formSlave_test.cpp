// A log control steering a database form of its panel: selecting an entry
// shows the record of the entry's device in the form's labels.
#include "chronicleFixture.h"
#include "deviceTables.h"
#include "velk_data_form.h"
#include "velk_label.h"

#include <QTemporaryDir>

namespace {

TEST(formSlaveTest, SelectingALogEntryShowsItsDeviceInTheForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<deviceRow> devices = sampleDevices();
    QString error;
    ASSERT_TRUE(makeSqliteDevices(dir.path() + "/devices.db", devices, &error)) << error.toStdString();

    // Declared after the temporary directory, the panel is destroyed before it, and its child
    // widgets go with it while the database file still exists.
    QWidget panel;
    auto* log = new chronicle(&panel, "log", {});
    send(log, "dbEnable=false");
    send(log, "dbEnable_reserve=false");
    // With both databases off and the reload timer stopped, the entries to select are the ones
    // reported further down.
    chronicleProbe::reloadTimer(*log)->stop();
    // The form of this name is created only on the next line, so the name has to be looked up
    // later than this command.
    send(log, "Slave.Form.Device=deviceForm");
    auto* form = new velk_data_form(&panel, "deviceForm");
    auto* location = new velk_label(&panel, "location");
    auto* kind = new velk_label(&panel, "kind");
    const QStringList commands = {"dbDriver=QSQLITE", "Database=" + dir.path() + "/devices.db", "Table=devices",
                                  "Slave.Field.Add=location,location", "Slave.Field.Add=kind,kind"};
    for (const QString& command : commands)
        sendCaption(form, command);
    // Both labels must fit the same device at once. The wait keeps events running and gives up
    // after 15 seconds.
    const auto shows = [&](const deviceRow& device) {
        return QTest::qWaitFor([&] { return location->text() == device.location && kind->text() == device.kind; },
                               15000);
    };
    // Before any entry is reported, the form shows the first device of the table.
    ASSERT_TRUE(shows(devices[0]));

    for (const deviceRow& device : {devices[2], devices[3], devices[4]})
        chronicleProbe::report(*log, logReport("2024-03-07 10:00:00", 0, "proc", device.name, "grp", 1, 0, "text"));
    // The newest entry is followed, so it is selected.
    ASSERT_TRUE(shows(devices[4]));
    // Row 0 belongs to devices[2], row 1 to devices[3] and row 2 to devices[4]. Row 2 is selected
    // at the start, so going from 0 to 2 makes every step a real change of selection.
    for (int row : {0, 1, 2}) {
        const deviceRow& device = devices[2 + row];
        SCOPED_TRACE(device.name.toStdString());
        log->setCurrentItem(entry(log, row));
        EXPECT_TRUE(shows(device));
    }
}

} // namespace
