// What a processor fault leaves behind: a line in the daily fault log, and
// a process that ends as it would have without the translator.
#include "debugLog.h"
#include "faultLogFacility.h"
#include "faultTranslator.h"
#include "structured_exception.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <sys/mman.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

namespace {
bool endedAbnormally(int status)
{
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class faultTranslatorTest : public faultLogFacility
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Under the address sanitizer the child must let the translator in;
        // the fault then still ends in the sanitizer's report.
        asanOptions = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", asanOptions + ":allow_user_segv_handler=1");
        faultLogFacility::SetUp();
    }
    void TearDown() override
    {
        faultLogFacility::TearDown();
        qputenv("ASAN_OPTIONS", asanOptions);
    }

    QByteArray asanOptions;
};

// A page that may not be touched: a real bad memory access, which the
// sanitizers' own checks do not catch first.
volatile int* forbiddenPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

TEST_F(faultTranslatorTest, BadMemoryAccessIsRecordedAndEndsTheProcess)
{
    EXPECT_EXIT(
        {
            installFaultTranslator();
            volatile int* page = forbiddenPage();
            if (page) {
                std::fprintf(stderr, "page %llx\n", (unsigned long long)(uintptr_t)page);
                *page = 1;
            }
            std::exit(0);
        },
        endedAbnormally, "page [0-9a-f]+");
    const QRegularExpressionMatch line = QRegularExpression(
        "^\\d\\d:\\d\\d:\\d\\d - translateFault\\(\\) processor fault: signal 11 code \\d+ at ([0-9a-f]+)\n$")
                                             .match(todaysLog());
    ASSERT_TRUE(line.hasMatch()) << todaysLog().toStdString();
    EXPECT_NE(line.captured(1), "0");
}

TEST_F(faultTranslatorTest, ArithmeticTrapIsRecorded)
{
    EXPECT_EXIT(
        {
            installFaultTranslator();
            raise(SIGFPE);
            std::exit(0);
        },
        endedAbnormally, "");
    EXPECT_TRUE(todaysLog().contains(" - translateFault() processor fault: signal 8 code ")) << todaysLog().toStdString();
}

TEST(structuredExceptionTest, CarriesCodeAndAddress)
{
    try {
        throw structured_exception(0xc0000005u, 0x401000u);
    } catch (structured_exception& fault) {
        EXPECT_EQ(fault.faultCode(), 0xc0000005u);
        EXPECT_EQ(fault.faultAddress(), 0x401000u);
    }
}
}
