// The log report's codec: what a log driver writes and the "Log.All" answer,
// read back by the reader the log control uses.
#include "velk_logReport.h"

#include <gtest/gtest.h>

namespace {

// Date, milliseconds and the two numbers before the text, 4 and 1, are the same in every report
// made here, so the rows differ only in their text fields. The initialisers follow the order of
// the struct's members.
velk_logReport reportOf(const QString& process, const QString& device, const QString& group, const QString& text)
{
    return velk_logReport{QDateTime(QDate(2018, 4, 27), QTime(7, 1, 24)), 45, process, device, group, 4, 1, text};
}

// Compares field by field, so that a failure names the field; the caller's SCOPED_TRACE names the
// row.
void expectFields(const velk_logReport& read, const velk_logReport& expected)
{
    EXPECT_EQ(read.when, expected.when);
    EXPECT_EQ(read.msec, expected.msec);
    EXPECT_EQ(read.process, expected.process);
    EXPECT_EQ(read.device, expected.device);
    EXPECT_EQ(read.group, expected.group);
    EXPECT_EQ(read.level, expected.level);
    EXPECT_EQ(read.state, expected.state);
    EXPECT_EQ(read.text, expected.text);
}

// Each row goes through both forms. A driver's report turns "fan 1, fan 2" into "fan 1; fan 2", so
// that commas only separate fields; the answer writes the comma as it is, and its reader takes all
// that follows the seventh comma as the text.
TEST(velk_logReport, WrittenAndReadBack)
{
    struct Case
    {
        const char* name;
        velk_logReport report;
        const char* asReport;     // what a driver writes
        // Differs from report where a field held a comma: reading does not turn ";" back, as it
        // cannot be told from a semicolon that was there from the start.
        velk_logReport reportRead; // what the control reads of that
        const char* asAnswer;     // the "Log.All" answer
    };
    const Case cases[] = {
        {"plain", reportOf("proc", "RTR_MAIN", "MCR", "PSU 1 failed"),
         "2018-04-27 07:01:24,45,proc,RTR_MAIN,MCR,4,1,PSU 1 failed", reportOf("proc", "RTR_MAIN", "MCR", "PSU 1 failed"),
         "2018-04-27 07:01:24,45,proc,RTR_MAIN,MCR,4,1,PSU 1 failed"},
        {"a comma in the text", reportOf("p", "d", "g", "fan 1, fan 2"), "2018-04-27 07:01:24,45,p,d,g,4,1,fan 1; fan 2",
         reportOf("p", "d", "g", "fan 1; fan 2"), "2018-04-27 07:01:24,45,p,d,g,4,1,fan 1, fan 2"},
        {"commas in every text field", reportOf("p,1", "d,2", "g,3", "t,4"), "2018-04-27 07:01:24,45,p;1,d;2,g;3,4,1,t;4",
         reportOf("p;1", "d;2", "g;3", "t;4"), "2018-04-27 07:01:24,45,p,1,d,2,g,3,4,1,t,4"},
        {"a semicolon stays", reportOf("p", "d", "g", "a;b"), "2018-04-27 07:01:24,45,p,d,g,4,1,a;b",
         reportOf("p", "d", "g", "a;b"), "2018-04-27 07:01:24,45,p,d,g,4,1,a;b"},
        {"empty fields", reportOf("", "", "", "t"), "2018-04-27 07:01:24,45,,,,4,1,t", reportOf("", "", "", "t"),
         "2018-04-27 07:01:24,45,,,,4,1,t"},
        {"UTF-8", reportOf("p", "Студия", "g", "Пожар, 2 этаж"), "2018-04-27 07:01:24,45,p,Студия,g,4,1,Пожар; 2 этаж",
         reportOf("p", "Студия", "g", "Пожар; 2 этаж"), "2018-04-27 07:01:24,45,p,Студия,g,4,1,Пожар, 2 этаж"},
        {"negative numbers",
         velk_logReport{QDateTime(QDate(2018, 4, 27), QTime(7, 1, 24)), -1, "p", "d", "g", -2, -3, "t"},
         "2018-04-27 07:01:24,-1,p,d,g,-2,-3,t",
         velk_logReport{QDateTime(QDate(2018, 4, 27), QTime(7, 1, 24)), -1, "p", "d", "g", -2, -3, "t"},
         "2018-04-27 07:01:24,-1,p,d,g,-2,-3,t"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Without a form argument both functions use the driver's form.
        const std::string written = velk_formatLogReport(row.report);
        EXPECT_EQ(written, row.asReport);
        velk_logReport read;
        // Stops the test on a refusal, since the fields of an unread report would say nothing.
        ASSERT_TRUE(velk_parseLogReport(written, &read));
        expectFields(read, row.reportRead);

        const std::string answer = velk_formatLogReport(row.report, velk_logReportForm::answer);
        EXPECT_EQ(answer, row.asAnswer);
        velk_logReport answerRead;
        // The row with commas in every field must be accepted too: it has more than the eight
        // pieces needed, and only their contents are shifted, so that "d" is read as "1".
        ASSERT_TRUE(velk_parseLogReport(answer, &answerRead, velk_logReportForm::answer));
        // The text keeps its ","; one in an earlier field cannot be told
        // from a separator.
        if (!row.report.process.contains(',') && !row.report.device.contains(',') && !row.report.group.contains(','))
            expectFields(answerRead, row.report);
    }
}

// A well-formed first field is accepted even if it names no real moment. An hour of 25 keeps the
// date and falls to midnight, while 30 February loses both halves and is written as an empty
// field.
TEST(velk_logReport, DateAndTimeAsAQDateTimeOfTheTwo)
{
    struct Case
    {
        const char* name;
        std::string text;
        QDateTime when;
        const char* written;
    };
    const Case cases[] = {
        {"no valid time is midnight", "2018-04-27 25:00:00,0,p,d,g,1,0,t", QDateTime(QDate(2018, 4, 27), QTime(0, 0)),
         "2018-04-27 00:00:00,0,p,d,g,1,0,t"},
        {"no valid date is no date and time", "2018-02-30 07:01:24,0,p,d,g,1,0,t", QDateTime(), ",0,p,d,g,1,0,t"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        velk_logReport read;
        ASSERT_TRUE(velk_parseLogReport(row.text, &read));
        EXPECT_EQ(read.when, row.when);
        EXPECT_EQ(velk_formatLogReport(read), row.written);
    }
    // An empty first field does not split into a date and a time, so it is refused, whereas
    // "2018-02-30 07:01:24" has both pieces and passes. Such a report can therefore be read and
    // written, but not read again.
    velk_logReport read;
    EXPECT_FALSE(velk_parseLogReport(",0,p,d,g,1,0,t", &read)) << "what no date writes reads as no report";
}

TEST(velk_logReport, TextsThatAreNoReport)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool asAnswer; // whether the answer's reader takes it
    };
    // The driver's form wants exactly eight fields, the answer at least eight, because further
    // commas belong to its text. Both want the first field to be two pieces parted by a space.
    const Case cases[] = {
        {"nine fields", "2018-04-27 07:01:24,45,p,d,g,4,1,a,b", true},
        {"seven fields", "2018-04-27 07:01:24,45,p,d,g,4,1", false},
        {"date and time joined by T", "2018-04-27T07:01:24,45,p,d,g,4,1,t", false},
        {"three pieces in the first field", "2018-04-27 07:01:24 x,45,p,d,g,4,1,t", false},
        {"empty", "", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        velk_logReport read;
        // A mark to show that a refused text leaves the caller's report alone.
        read.process = "untouched";
        EXPECT_FALSE(velk_parseLogReport(row.text, &read));
        EXPECT_EQ(read.process, "untouched");
        // Comes after the check of the mark, because this call may succeed and fill the report.
        EXPECT_EQ(velk_parseLogReport(row.text, &read, velk_logReportForm::answer), row.asAnswer);
    }
    // The ninth piece of the first row is no field of its own but the rest of the text.
    velk_logReport read;
    ASSERT_TRUE(velk_parseLogReport("2018-04-27 07:01:24,45,p,d,g,4,1,a,b", &read, velk_logReportForm::answer));
    EXPECT_EQ(read.text, "a,b");
}

} // namespace
