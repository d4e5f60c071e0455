// Runs every test with a QApplication, offscreen unless a platform is set.
#include "velk_modalDriver.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
// A test's dialog handlers end with the test.
class dropHandlers : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { velk_dropUnusedHandlers(); }
};
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new dropHandlers);
    return RUN_ALL_TESTS();
}
