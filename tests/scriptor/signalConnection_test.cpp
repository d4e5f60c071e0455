// The connection records the library exports for panels.
#include "signalConnection.h"

#include <gtest/gtest.h>

namespace {

TEST(signalConnectionTest, CopiesAndAListThatDeletesOnlyWhenAsked)
{
    signalConnection a("take", "notify(QString&)", "logic", "notify_in(QString&)", "button=pressed");
    signalConnection b = a;
    b.sender = "cancel";
    a = b;
    EXPECT_EQ(a.sender, "cancel");
    EXPECT_EQ(a.arguments, "button=pressed");

    // Items of a list without auto-delete stay; with it, they go.
    signalConnection kept = a;
    {
        signalConnectionRefList borrowed;
        borrowed.append(&kept);
        EXPECT_FALSE(borrowed.autoDelete());
    }
    EXPECT_EQ(kept.receiver, "logic");
    signalConnectionRefList owned;
    owned.setAutoDelete(true);
    owned.append(new signalConnection(a));
    owned.append(new signalConnection(kept));
    owned.clear();
    EXPECT_TRUE(owned.isEmpty());
    owned.append(new signalConnection(a)); // goes with the list
}

} // namespace
