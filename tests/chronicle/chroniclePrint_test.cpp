// Printing through the log control's commands, read back from the PDF the
// pages went into.
#include "chronicleFixture.h"
#include "pdfPages.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <link.h>

namespace {

// Whether the toolkit's print support is loaded into this process.
bool printSupportLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libQt6PrintSupport"))
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

QStringList printedEntries(const QString& pdf)
{
    return pdfPages::entryNames(pdfPages::text(pdf));
}

class chroniclePrintTest : public chronicleTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        pdf = folder.filePath("log.pdf");
        qunsetenv("VELK_PRINT_PDF");
    }
    void TearDown() override
    {
        qunsetenv("VELK_PRINT_PDF");
        chronicleTest::TearDown();
    }

    // A shown control with `count` entries, "entry 0" the oldest.
    chronicle* withEntries(int count)
    {
        chronicle* c = make();
        c->resize(900, 400);
        c->show();
        for (int n = 0; n < count; ++n)
            chronicleProbe::report(*c, logReport(QStringLiteral("2024-03-07 10:00:%1").arg(n, 2, 10, QChar('0')), 0,
                                                 "proc", "RTR_MAIN", "MCR", 1, 0, QStringLiteral("entry %1").arg(n)));
        return c;
    }

    QTemporaryDir folder;
    QString pdf;
};

TEST_F(chroniclePrintTest, PrintAllPutsEveryEntryIntoTheControlsPdfFile)
{
    chronicle* c = withEntries(12);
    EXPECT_EQ(send(c, "PrintPdf=" + pdf), "PrintPdf=" + pdf);
    EXPECT_EQ(send(c, "PrintAll"), "PrintAll") << "a command is not rewritten";
    ASSERT_EQ(pdfPages::count(pdf), 1);
    // The control's own columns, titles first.
    // A title line with the control's name and the print time, then the titles.
    EXPECT_TRUE(pdfPages::text(pdf).trimmed().section('\n', 0, 0).simplified().startsWith("log - printed "));
    EXPECT_EQ(pdfPages::text(pdf).trimmed().section('\n', 1, 1).simplified(),
              "Date & Time Group Device Process State Level Text");
    EXPECT_EQ(pdfPages::text(pdf).trimmed().section('\n', -1).simplified(), "Page 1 of 1");
    EXPECT_EQ(printedEntries(pdf), pdfPages::entryNames(0, 11));

    // The PDF file a host names comes second; each print replaces the file.
    const QString hostPdf = folder.filePath("host.pdf");
    qputenv("VELK_PRINT_PDF", hostPdf.toUtf8());
    send(c, "MaxShow=5");
    send(c, "PrintAll");
    EXPECT_EQ(printedEntries(pdf), pdfPages::entryNames(7, 11));
    EXPECT_FALSE(QFile::exists(hostPdf));
    send(c, "PrintPdf=");
    send(c, "PrintAll");
    EXPECT_EQ(printedEntries(hostPdf), pdfPages::entryNames(7, 11));
}

// A panel that never prints never loads the print support.
TEST_F(chroniclePrintTest, ThePrintSupportIsLoadedAtTheFirstPrint)
{
    chronicle* c = withEntries(3);
    send(c, "PrintPdf=" + pdf);
    EXPECT_FALSE(printSupportLoaded());
    send(c, "PrintAll");
    EXPECT_TRUE(printSupportLoaded());
    EXPECT_EQ(printedEntries(pdf), pdfPages::entryNames(0, 2));
}

TEST_F(chroniclePrintTest, PrintRangesAroundTheSelectedEntry)
{
    chronicle* c = withEntries(20);
    send(c, "PrintPdf=" + pdf);
    c->setCurrentItem(entry(c, 10));
    const struct
    {
        const char* range;
        int first, last;
    } cases[] = {
        {"Print", 10, 10},          // no value: the selected entry alone
        {"Print=5", 10, 10},        // neither sign
        {"Print=-3", 7, 10},        // above
        {"Print=+3", 10, 13},       // below
        {"Print=-+5", 5, 15},       // five either side
        {"Print=+2-", 8, 12},       // the signs anywhere
        {"Print=-5+5", 0, 19},      // reads as 55 either side: as far as the list goes
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.range);
        QFile::remove(pdf);
        send(c, row.range);
        EXPECT_EQ(printedEntries(pdf), pdfPages::entryNames(row.first, row.last));
    }

    // The second entry with three above it: the first and the selected one.
    c->setCurrentItem(entry(c, 1));
    send(c, "Print=-3");
    EXPECT_EQ(printedEntries(pdf), pdfPages::entryNames(0, 1));
}

TEST_F(chroniclePrintTest, NothingToPrintLeavesNoFile)
{
    velk_debugCapture debug;
    chronicle* c = withEntries(0);
    send(c, "PrintPdf=" + pdf);
    send(c, "PrintAll");
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "entry 0"));
    c->clearSelection();
    send(c, "Print=-+5");
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(debug.contains("chronicle::printEntries")) << debug.lines().join('\n').toStdString();
}

TEST_F(chroniclePrintTest, TheControlsPdfFileOutlivesAReset)
{
    chronicle* c = withEntries(0);
    send(c, "PrintPdf=" + pdf);
    send(c, "reset");
    chronicleProbe::reloadTimer(*c)->stop();
    EXPECT_EQ(send(c, "return=PrintPdf"), "PrintPdf=" + pdf);
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "entry 0"));
    send(c, "PrintAll");
    EXPECT_EQ(printedEntries(pdf), pdfPages::entryNames(0, 0));
}

} // namespace
