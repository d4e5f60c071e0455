// Printing the log, checked on the PDF pages: rendered with pdftoppm, read
// with pdftotext.
#include "deviceLocations.h"
#include "logLbi.h"
#include "logLbiColour.h"
#include "logPrinter.h"
#include "pdfPages.h"
#include "velk_debugCapture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
const QStringList titles = {"Date & Time", "Group", "Device", "Location", "Process", "State", "Level", "Text"};
const int dpi = 150;

bool near(const QColor& seen, const QColor& wanted, int tolerance = 40)
{
    return qAbs(seen.red() - wanted.red()) <= tolerance && qAbs(seen.green() - wanted.green()) <= tolerance
        && qAbs(seen.blue() - wanted.blue()) <= tolerance;
}

bool dark(const QColor& colour)
{
    return qGray(colour.rgb()) < 100;
}

// Runs of one colour down the column x of a page, at least three pixels
// long; paper white is left out.
struct band
{
    QColor colour;
    int top;
    int bottom;
};

QList<band> bandsDown(const QImage& page, int x)
{
    QList<band> bands;
    int start = 0;
    for (int y = 1; y <= page.height(); ++y) {
        if (y < page.height() && near(page.pixelColor(x, y), page.pixelColor(x, start), 12))
            continue;
        const QColor colour = page.pixelColor(x, start);
        if (y - start >= 3 && !near(colour, Qt::white, 12))
            bands.append({colour, start, y - 1});
        start = y;
    }
    return bands;
}

// Runs of what is not paper down the column x of a page, each with the
// darkest colour seen in it: the horizontal rules of white rows.
QList<band> rulesDown(const QImage& page, int x)
{
    QList<band> rules;
    for (int y = 0; y < page.height(); ++y) {
        const QColor colour = page.pixelColor(x, y);
        if (near(colour, Qt::white, 12))
            continue;
        if (rules.isEmpty() || rules.last().bottom != y - 1)
            rules.append({colour, y, y});
        band& rule = rules.last();
        rule.bottom = y;
        if (qGray(colour.rgb()) < qGray(rule.colour.rgb()))
            rule.colour = colour;
    }
    return rules;
}

int countPixels(const QImage& page, const QRect& area, bool (*wanted)(const QColor&))
{
    int found = 0;
    const QRect inside = area.intersected(page.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (wanted(page.pixelColor(x, y)))
                ++found;
    return found;
}

// The printable area of the page that the printer lays out, in rendered pixels.
QRect printableArea()
{
    static const QRect area = [] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QRectF inches = printer.pageLayout().paintRect(QPageLayout::Inch);
        return QRectF(inches.topLeft() * dpi, inches.size() * dpi).toRect();
    }();
    return area;
}

// The printed lines with their runs of spaces made single; blank lines and
// the page break left out.
QStringList textLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split('\n')) {
        if (!line.simplified().isEmpty())
            lines.append(line.simplified());
    }
    return lines;
}

// The same without a page's title line ("NAME - printed <time>") and its
// number at the foot ("Page N of M"), which are checked here.
QStringList tableLines(const QString& text, int page = 1, int pages = 1)
{
    QStringList lines = textLines(text);
    static const QRegularExpression title("^Log - printed \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    EXPECT_TRUE(title.match(lines.value(0)).hasMatch()) << qPrintable(lines.value(0));
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    return lines.mid(1, lines.size() - 2);
}

using pdfPages::entryNames;

class logPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        deviceLocations.clear();
        deviceLocations.insert("RTR_MAIN", "MCR");
        logLbi::showMilliseconds = false;
        // The log control's columns at their default widths; Text takes the rest.
        view.setHeaderLabels(titles);
        view.setRootIsDecorated(false);
        const int widths[] = {200, 100, 100, 100, 100, 50, 100};
        for (int column = 0; column < 7; ++column)
            view.setColumnWidth(column, widths[column]);
        view.header()->setStretchLastSection(true);
        view.resize(1000, 400);
        view.show();
        QApplication::processEvents();
        pdf = folder.filePath("log.pdf");
        printer.setPdfFile(pdf);
    }
    void TearDown() override
    {
        logLbi::showMilliseconds = false;
        qunsetenv("VELK_PRINT_PDF");
    }

    logLbi* add(int level, int state, const QString& text)
    {
        const int row = view.topLevelItemCount();
        return new logLbi(&view, QDate(2024, 3, 7), QTime(10, row / 60, row % 60), 42, level, state, "RTR_MAIN",
                          "proc", "grp", text, &colours);
    }

    void addNamed(int count)
    {
        for (int n = 0; n < count; ++n)
            add(1, 0, QStringLiteral("entry %1").arg(n));
    }

    void select(logLbi* entry)
    {
        view.setCurrentItem(entry);
        entry->setSelected(true);
    }

    QImage page(int number) { return pdfPages::render(pdf, number, dpi); }

    // The x of the Date & Time column near its right edge, where no text reaches.
    int dateCellBlankX() const { return printableArea().left() + printableArea().width() * 170 / view.width(); }

    QTemporaryDir folder;
    QString pdf;
    QTreeWidget view;
    logLbiColour colours;
    logPrinter printer{&view, &colours};
};

TEST_F(logPrinterTest, OnePageInTheEntriesColoursWithTheHeaderInBold)
{
    ASSERT_TRUE(colours.setFromCaption("colour.info.background=cyan"));
    add(1, 1, "information entry");         // cyan band, black text
    add(4, 1, "minor alarm failed");        // darkRed band, white text
    logLbi* selected = add(5, 0, "major alarm ok");  // green band, white text
    add(4, 4, "minor alarm acknowledged");  // orange band, black text
    add(5, 6, "major alarm latched");       // olive band, black text
    select(selected);

    ASSERT_TRUE(printer.printAll());
    ASSERT_EQ(pdfPages::count(pdf), 1);

    const QStringList lines = tableLines(pdfPages::text(pdf));
    ASSERT_EQ(lines.size(), 6) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines[0], "Date & Time Group Device Location Process State Level Text");
    EXPECT_EQ(lines[1], "Thu Mar 7 2024 10:00:00 grp RTR_MAIN MCR proc Information information entry");
    EXPECT_EQ(lines[3], "Thu Mar 7 2024 10:00:02 grp RTR_MAIN MCR proc OK Major Alarm major alarm ok");

    const QImage image = page(1);
    const QList<band> bands = bandsDown(image, dateCellBlankX());
    // The selected row's frame: thick above; below, the next row's cells
    // cover half of it, so it is thinner there but still black.
    const QColor expected[] = {QColor("cyan"),  QColor("darkRed"), QColor("black"),
                               QColor("green"), QColor("orange"),  QColor("#808000")};
    ASSERT_EQ(bands.size(), 6);
    bool frameBelow = false;
    for (int y = bands[3].bottom + 1; y < bands[4].top; ++y)
        frameBelow = frameBelow || near(image.pixelColor(dateCellBlankX(), y), Qt::black, 12);
    EXPECT_TRUE(frameBelow);
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(near(bands[n].colour, expected[n])) << qPrintable(bands[n].colour.name());
    }

    // Each row's text in its pair's text colour, across the row.
    const QRect area = printableArea();
    auto row = [&](const band& b) { return QRect(area.left(), b.top + 4, area.width(), b.bottom - b.top - 8); };
    EXPECT_GT(countPixels(image, row(bands[0]), dark), 100);
    EXPECT_GT(countPixels(image, row(bands[1]), [](const QColor& c) { return near(c, Qt::white); }), 100);
    EXPECT_GT(countPixels(image, row(bands[3]), [](const QColor& c) { return near(c, Qt::white); }), 100);
    EXPECT_GT(countPixels(image, row(bands[4]), dark), 100);
    EXPECT_GT(countPixels(image, row(bands[5]), dark), 100);

    // The header above the first row: black titles on paper, no fill.
    const QRect header(area.left(), area.top(), area.width(), bands[0].top - area.top() - 2);
    EXPECT_GT(countPixels(image, header, dark), 200);
    EXPECT_EQ(countPixels(image, header, [](const QColor& c) { return near(c, QColor("cyan")); }), 0);
}

TEST_F(logPrinterTest, SelectedEntryHasAHeavyBlackFrameAndBoldText)
{
    add(1, 0, "same text");
    logLbi* selected = add(1, 0, "same text");
    add(1, 0, "same text");
    select(selected);
    ASSERT_TRUE(printer.printAll());
    const QImage image = page(1);
    const QRect area = printableArea();

    // Down the column, four rules: a hairline above the first row, the
    // selected row's frame above and below it, a hairline below the last row.
    // The frame is thick and black; the next row's cells cover half of its
    // lower line. Hairlines are light grey, one pixel.
    const QList<band> rules = rulesDown(image, dateCellBlankX());
    ASSERT_EQ(rules.size(), 4);
    EXPECT_GE(rules[1].bottom - rules[1].top + 1, 3);
    EXPECT_TRUE(near(rules[1].colour, Qt::black, 12));
    EXPECT_TRUE(near(rules[2].colour, Qt::black, 12));
    for (int n : {0, 3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rules[n].bottom, rules[n].top);
        EXPECT_TRUE(near(rules[n].colour, QColor("lightGray"), 20)) << qPrintable(rules[n].colour.name());
    }
    const int pitch = rules[3].top - rules[2].top;
    EXPECT_NEAR(rules[1].top - rules[0].top, pitch, 3);
    const QRect selectedRow(area.left() + 8, rules[1].bottom + 3, area.width() - 16, pitch - 8);
    const QRect rowAbove = selectedRow.translated(0, -pitch);
    const QRect rowBelow = selectedRow.translated(0, pitch);

    // Across the selected row every cell is framed: a thick black line
    // between each two of the eight cells.
    int frames = 0;
    for (int x = area.left(), run = 0; x <= area.right(); ++x) {
        const bool black = dark(image.pixelColor(x, selectedRow.center().y() - pitch / 4));
        run = black ? run + 1 : 0;
        if (run == 3)
            ++frames;
    }
    EXPECT_GE(frames, 8);

    // The same text in bold takes more ink than in normal weight.
    const int boldInk = countPixels(image, selectedRow.adjusted(0, 2, 0, -2), dark);
    const int aboveInk = countPixels(image, rowAbove.adjusted(0, 2, 0, -2), dark);
    const int belowInk = countPixels(image, rowBelow.adjusted(0, 2, 0, -2), dark);
    EXPECT_GT(aboveInk, 100);
    EXPECT_NEAR(aboveInk, belowInk, aboveInk / 50);
    EXPECT_GT(boldInk, aboveInk * 6 / 5);
}

TEST_F(logPrinterTest, ALongLogGoesOnTwoPagesWithTheHeaderOnBoth)
{
    addNamed(100);
    ASSERT_TRUE(printer.printAll());
    ASSERT_EQ(pdfPages::count(pdf), 2);

    const QString first = pdfPages::text(pdf, 1);
    const QString second = pdfPages::text(pdf, 2);
    for (const QString& text : {first, second})
        EXPECT_TRUE(tableLines(text, text == first ? 1 : 2, 2).value(0).startsWith("Date & Time")) << qPrintable(text.left(200));
    const QStringList onFirst = entryNames(first);
    const QStringList onSecond = entryNames(second);
    EXPECT_GT(onFirst.size(), 20);
    EXPECT_GT(onSecond.size(), 0);
    EXPECT_EQ(onFirst + onSecond, entryNames(0, 99));

    // The header of the second page in bold black, at the top as on the first.
    const QRect area = printableArea();
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        const QImage image = page(number);
        const QList<band> rules = rulesDown(image, dateCellBlankX());
        ASSERT_FALSE(rules.isEmpty());
        EXPECT_GT(countPixels(image, QRect(area.left(), area.top(), area.width(), rules[0].top - area.top()), dark),
                  200);
    }

    // A log that just fills the first page takes one page, not a second
    // empty one; one entry more starts the second page with the header.
    view.clear();
    addNamed(int(onFirst.size()));
    ASSERT_TRUE(printer.printAll());
    EXPECT_EQ(pdfPages::count(pdf), 1);
    add(1, 0, QStringLiteral("entry %1").arg(onFirst.size()));
    ASSERT_TRUE(printer.printAll());
    ASSERT_EQ(pdfPages::count(pdf), 2);
    EXPECT_EQ(entryNames(pdfPages::text(pdf, 2)), QStringList{QStringLiteral("entry %1").arg(onFirst.size())});
    EXPECT_TRUE(tableLines(pdfPages::text(pdf, 2), 2, 2).value(0).startsWith("Date & Time"));
}

TEST_F(logPrinterTest, CellsPastTheRightEdgeAreCut)
{
    // A narrow list scales up until its columns run past the page.
    view.setColumnWidth(0, 200);
    for (int column = 1; column < 7; ++column)
        view.header()->hideSection(column);
    view.resize(250, 400);
    QApplication::processEvents();
    add(4, 1, "alarm band");                                                     // darkRed band
    add(1, 0, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"); // black text
    ASSERT_TRUE(printer.printAll());
    ASSERT_EQ(pdfPages::count(pdf), 1);
    const QImage image = page(1);
    const QRect area = printableArea();

    const QList<band> bands = bandsDown(image, area.left() + area.width() / 2);
    ASSERT_FALSE(bands.isEmpty());
    // The first band in the alarm's colour: the title and the titles above it are text.
    band alarm = bands[0];
    for (const band& b : bands) {
        if (near(b.colour, QColor("darkRed"))) {
            alarm = b;
            break;
        }
    }
    ASSERT_TRUE(near(alarm.colour, QColor("darkRed")));
    const int alarmY = (alarm.top + alarm.bottom) / 2;
    const int textY = alarmY + (alarm.bottom - alarm.top);

    // The band reaches the printable area's right edge and stops there.
    int bandRight = area.left();
    for (int x = area.left(); x < image.width(); ++x)
        if (near(image.pixelColor(x, alarmY), QColor("darkRed")))
            bandRight = x;
    EXPECT_NEAR(bandRight, area.right(), 3);

    // The long text is written up to the edge and cut there.
    const QRect nearEdge(area.right() - area.width() / 20, textY - 8, area.width() / 20 - 3, 16);
    const QRect pastEdge(area.right() + 3, alarm.top, image.width() - area.right() - 3, 3 * (alarm.bottom - alarm.top));
    EXPECT_GT(countPixels(image, nearEdge, dark), 20);
    EXPECT_EQ(countPixels(image, pastEdge, [](const QColor& c) { return !near(c, Qt::white, 12); }), 0);
}

// A list narrower than its columns at their default widths shows its Text
// column past its right edge; the printed Text column keeps a quarter of the page.
TEST_F(logPrinterTest, TheTextColumnStaysReadableWhenTheListIsNarrow)
{
    view.resize(600, 400);
    QApplication::processEvents();
    ASSERT_GT(view.header()->length(), view.width() + 200) << "the Text column lies beyond the list's right edge";
    for (int n = 0; n < 5; ++n)
        add(1, 0, QStringLiteral("entry %1 - the whole text of a long entry").arg(n));
    ASSERT_TRUE(printer.printAll());
    const QStringList lines = tableLines(pdfPages::text(pdf));
    ASSERT_EQ(lines.size(), 6) << qPrintable(lines.join('\n'));
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(lines[n + 1].endsWith(QStringLiteral("entry %1 - the whole text of a long entry").arg(n)))
            << qPrintable(lines[n + 1]);
    QDir().mkpath(VELK_SCREENSHOT_DIR);
    pdfPages::render(pdf, 1, 60).save(QStringLiteral(VELK_SCREENSHOT_DIR "/logPrintedPage.png"));
}

TEST_F(logPrinterTest, PrintedTextsAreTheListsTexts)
{
    // A hidden column is not printed; the texts are those shown, with the
    // milliseconds setting and the level and state words.
    view.header()->hideSection(3);
    logLbi::showMilliseconds = true;
    add(1, 1, "information has no state word");
    add(3, 7, "unknown state");
    ASSERT_TRUE(printer.printAll());
    const QStringList lines = tableLines(pdfPages::text(pdf));
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines[0], "Date & Time Group Device Process State Level Text");
    EXPECT_EQ(lines[1], "Thu Mar 7 2024 10:00:00.042 grp RTR_MAIN proc Information information has no state word");
    EXPECT_EQ(lines[2], "Thu Mar 7 2024 10:00:01.042 grp RTR_MAIN proc ? Major Warning unknown state");
}

TEST_F(logPrinterTest, PrintRangeAroundTheSelectedEntry)
{
    addNamed(10);
    select(static_cast<logLbi*>(view.topLevelItem(5)));
    struct Case
    {
        const char* range;
        int first, last;
    };
    const Case cases[] = {
        {"", 5, 5},      // the selected entry alone
        {"3", 5, 5},     // neither sign
        {"-2", 3, 5},    // above
        {"+2", 5, 7},    // below
        {"-+2", 3, 7},   // both
        {"+-20", 0, 9},  // both, as far as the list goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        QFile::remove(pdf);
        ASSERT_TRUE(printer.printRange(c.range));
        EXPECT_EQ(entryNames(pdfPages::text(pdf)), entryNames(c.first, c.last));
    }

    // The selected entry is the one framed, also among its neighbours.
    QFile::remove(pdf);
    ASSERT_TRUE(printer.printRange("-1"));
    const QList<band> rules = rulesDown(page(1), dateCellBlankX());
    ASSERT_EQ(rules.size(), 3);  // hairline, the frame above and below the second row
    EXPECT_TRUE(near(rules[1].colour, Qt::black, 12));
}

TEST_F(logPrinterTest, NothingToPrint)
{
    velk_debugCapture debug;
    EXPECT_FALSE(printer.printAll());  // an empty list
    addNamed(3);
    EXPECT_FALSE(printer.printRange("-+5"));  // no entry selected
    EXPECT_FALSE(printer.printEntries({}));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(debug.lines().isEmpty()) << qPrintable(debug.lines().join('\n'));
}

TEST_F(logPrinterTest, TheControlsPdfFileComesBeforeTheHosts)
{
    addNamed(2);
    const QString hostPdf = folder.filePath("host.pdf");
    qputenv("VELK_PRINT_PDF", hostPdf.toUtf8());

    ASSERT_TRUE(printer.printAll());
    EXPECT_EQ(pdfPages::count(pdf), 1);
    EXPECT_FALSE(QFile::exists(hostPdf));

    printer.setPdfFile(QString());
    ASSERT_TRUE(printer.printAll());
    EXPECT_EQ(entryNames(pdfPages::text(hostPdf)), entryNames(0, 1));
}

TEST_F(logPrinterTest, APdfFileThatCannotBeWrittenIsReported)
{
    addNamed(2);
    const QString unwritable = folder.filePath("no such folder/log.pdf");
    printer.setPdfFile(unwritable);
    velk_debugCapture debug;
    EXPECT_FALSE(printer.printAll());
    // The toolkit adds its own warning about the painter.
    EXPECT_EQ(debug.count("chronicle::printEntries - cannot start printing to " + unwritable), 1)
        << qPrintable(debug.lines().join('\n'));
}

TEST_F(logPrinterTest, NoPrinterAndNoPdfFilePrintsNothing)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    addNamed(2);
    printer.setPdfFile(QString());
    qunsetenv("VELK_PRINT_PDF");  // whatever the run was started with
    velk_debugCapture debug;
    EXPECT_FALSE(printer.printAll());
    EXPECT_EQ(debug.lines(), QStringList{"chronicle::printEntries - no printer and no PDF file, nothing printed"})
        << qPrintable(debug.lines().join('\n'));
}
}
