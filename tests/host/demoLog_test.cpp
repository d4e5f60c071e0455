// The demo panel's log, as the host shows it: the history from a log
// database made by the demo's tool, and new entries from the facility's log
// driver, in their colours; the facility's devices from the same database in
// a grid, and the device of the selected entry in the labels of a form.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// A copy of the demo facility, so that the run writes nothing into the tree.
bool copyFacility(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString relative = QDir(from).relativeFilePath(file);
        if (relative.startsWith("data/"))
            continue;
        const QString target = to + "/" + relative;
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
            int* exitCode)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        *exitCode = -1;
        return QStringLiteral("did not finish");
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardError());
}

// Instance ids and their locations, as the instances file gives them.
QMap<QString, QString> instanceLocations(const QString& file)
{
    QMap<QString, QString> locations;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return locations;
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("instance"))
            locations.insert(xml.attributes().value("id").toString(), xml.attributes().value("location").toString());
    }
    return locations;
}

int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            found += image.pixel(x, y) == colour ? 1 : 0;
    return found;
}

class demoLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(copyFacility(qEnvironmentVariable("VELK_SOURCE_DIR") + "/demo/facility", facility()));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("VELK_DEBUG", "1"); // the trace lines the tests read
        environment.insert("CC_ROOT", dir.path());
        environment.insert("CC_SYSTEM", "facility");
        environment.remove("VELK_BROKER");
    }

    QString facility() const { return dir.path() + "/facility"; }
    QString database() const { return facility() + "/data/demo_log.sqlite"; }

    QTemporaryDir dir;
    QProcessEnvironment environment;
};

TEST_F(demoLogTest, ThePanelShowsTheLogInItsColoursAndTheRoutersTakesArriveLive)
{
    int exitCode = 0;
    const QString made = run(VELK_DEMO_LOGDB_EXE, {database()}, environment, &exitCode);
    ASSERT_EQ(exitCode, 0) << made.toStdString();
    EXPECT_TRUE(made.contains("velk-demo-logdb: 40000 entries over 7 days in ")) << made.toStdString();
    EXPECT_TRUE(made.contains("velk-demo-logdb: 11 devices in ")) << made.toStdString();
    const QString again = run(VELK_DEMO_LOGDB_EXE, {"--if-missing", database()}, environment, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(again.isEmpty()) << "a database with entries is left alone";

    const QString shot = dir.filePath("demo.png");
    // An operator's take on the router panel, which the log driver logs.
    const QString errors = run(VELK_HOST_EXE, {"--quit-after", "4500", "--screenshot", shot, "--press",
                                               "source5,destination1,take", "demo"},
                               environment, &exitCode);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("velk-panel-host: log driver 30 runs, logging the takes of router 10 into "
                                "data/demo_log.sqlite"));
    EXPECT_TRUE(errors.contains("chronicle_getData::run() END read entries:500")) << errors.toStdString();
    for (const char* trouble : {"velk_data_Table::updateData() - ", "velk_data_form::updateConfig() - ",
                                "Failed to find button - ", "Failed to connect to database - "})
        EXPECT_FALSE(errors.contains(trouble)) << trouble;

    // The log control's area of the panel.
    const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(1420, 760));
    const QRect log(778, 40, 624, 420);
    struct colour
    {
        const char* what;
        QRgb rgb;
        int least; // pixels
    };
    const colour colours[] = {
        {"information: black on white", qRgb(255, 255, 255), 20000},
        {"minor alarm, failed: dark red band", QColor("darkRed").rgb(), 1000},
        {"minor alarm, OK: dark green band", QColor("darkGreen").rgb(), 1000},
        {"major alarm, failed: red band", QColor("red").rgb(), 1000},
        {"major alarm, OK: green band", QColor("green").rgb(), 1000},
    };
    for (const colour& c : colours)
        EXPECT_GE(countColour(image, log, c.rgb), c.least) << c.what;
    // Warnings are coloured text on white.
    const int warningText = countColour(image, log, QColor("darkGreen").rgb()) + countColour(image, log, QColor("green").rgb())
        + countColour(image, log, QColor("darkRed").rgb()) + countColour(image, log, QColor("red").rgb());
    EXPECT_GT(warningText, 0);

    // The devices' grid and the labels the form writes the selected entry's
    // device into hold text.
    const auto dark = [&image](const QRect& area) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        return found;
    };
    EXPECT_GT(dark(QRect(18, 532, 720, 190)), 2000) << "the devices' grid";
    EXPECT_GT(dark(QRect(906, 516, 498, 156)), 500) << "the selected device's labels";

    // What arrived live is in the database too, so a reload shows it.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demoLogTest");
        db.setDatabaseName(database());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM historical_log WHERE text LIKE '% now shows %'"));
        ASSERT_TRUE(query.next());
        EXPECT_GE(query.value(0).toInt(), 1) << "the router panel's takes are logged";
        ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM historical_log"));
        ASSERT_TRUE(query.next());
        EXPECT_GT(query.value(0).toInt(), 40000);

        // Every device the log names has its row, at its instance's location.
        ASSERT_TRUE(query.exec("SELECT DISTINCT device_name FROM historical_log WHERE device_name NOT IN "
                               "(SELECT device_name FROM devices)"));
        EXPECT_FALSE(query.next()) << query.value(0).toString().toStdString();
        ASSERT_TRUE(query.exec("SELECT device_name, location FROM devices"));
        const QMap<QString, QString> locations = instanceLocations(facility() + "/config/instances.xml");
        int devices = 0;
        while (query.next()) {
            ++devices;
            EXPECT_EQ(query.value(1).toString().toStdString(),
                      locations.value(query.value(0).toString()).toStdString()) << query.value(0).toString().toStdString();
        }
        EXPECT_EQ(devices, 11);
    }
    QSqlDatabase::removeDatabase("demoLogTest");
}

// "Print log" on the router panel: the script has the log control print
// itself into the PDF file the panel gives it, beside the database.
TEST_F(demoLogTest, ThePrintLogButtonPrintsTheLogIntoThePanelsPdfFile)
{
    int exitCode = 0;
    const QString made = run(VELK_DEMO_LOGDB_EXE, {database()}, environment, &exitCode);
    ASSERT_EQ(exitCode, 0) << made.toStdString();
    const QString pdf = facility() + "/data/demo_log.pdf";
    const QString errors = run(VELK_HOST_EXE, {"--quit-after", "3500", "--press",
                                               "source5,destination1,take,printLog", "demo"},
                               environment, &exitCode);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("velk-panel-host: pressing \"printLog\"\nLUA DEBUG:router_logic: printed the log\n"))
        << errors.toStdString();

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0) << "no PDF at " << pdf.toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split('\n'))
        lines.append(line.simplified());
    // A title line, the log's columns, then its entries: the history the log
    // shows (500 at most) with the take that arrived live among them, the
    // Text column wide enough to read.
    EXPECT_TRUE(lines.value(0).startsWith("log - printed ")) << lines.value(0).toStdString();
    EXPECT_EQ(lines.value(1), "Date & Time Device State Level Text");
    const QRegularExpression entryLine("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d{2}:\\d{2}:\\d{2} ");
    const int entries = int(lines.filter(entryLine).size());
    EXPECT_EQ(entries, 500);
    EXPECT_EQ(lines.filter("RTR_MAIN").filter("MON 1 now shows VT 1").size(), 1) << lines.join('\n').toStdString();
}

// The print example of docs/printing.md as it stands: the press comes while the log is
// still loading, and the pages hold the loaded entries, not the load's
// "connecting" status entries.
TEST_F(demoLogTest, TheDocumentedPrintExamplePrintsTheLoadedLog)
{
    int exitCode = 0;
    const QString made = run(VELK_DEMO_LOGDB_EXE, {database()}, environment, &exitCode);
    ASSERT_EQ(exitCode, 0) << made.toStdString();
    const QString pdf = facility() + "/data/demo_log.pdf";
    const QString errors = run(VELK_HOST_EXE, {"--press", "printLog", "--quit-after", "3000", "demo"}, environment,
                               &exitCode);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0) << "no PDF at " << pdf.toStdString() << errors.toStdString();
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    const QRegularExpression entryLine("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d{2}:\\d{2}:\\d{2} ");
    QStringList lines;
    for (const QString& line : printed.split('\n'))
        lines.append(line.simplified());
    EXPECT_GE(lines.filter(entryLine).size(), 500) << printed.left(2000).toStdString();
    EXPECT_FALSE(printed.contains("Attempting to connect")) << printed.left(2000).toStdString();
}

TEST_F(demoLogTest, WithoutTheDatabaseTheLogSaysWhyAndTheDriverStillReports)
{
    int exitCode = 0;
    const QString errors = run(VELK_HOST_EXE, {"--quit-after", "4500", "demo"}, environment, &exitCode);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("velk_log_driver 30: reports entries without storing them: no log database "))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("customEvent. 3627")) << "live entries still arrive";
}

} // namespace
