// Who hears which index: the registrations behind the comms client.
#include "velk_shim_registrations.h"
#include "velk_shim_loader.h"

#include <gtest/gtest.h>

namespace {

class listener : public IccClientCallback
{
};

// A log control registers again with every reload: the list keeps one entry,
// the earliest, so that it neither grows nor forgets what the first one covered.
TEST(ShimRegistrations, ARepeatedRegistrationIsKeptOnce)
{
    listener a, b;
    velk_shim_registrations registrations;
    registrations.add(&a, 20, 1, 1000, 1);
    for (uint64_t sequence = 2; sequence < 500; ++sequence)
        registrations.add(&a, 20, 1, 1000, sequence);
    EXPECT_EQ(registrations.size(), 1);
    EXPECT_TRUE(registrations.covers(&a, 20, 7, 2)) << "covered since the first registration";

    // Other ranges, devices and callbacks are registrations of their own.
    registrations.add(&a, 20, 1, 10, 600);
    registrations.add(&a, 30, 1, 1000, 601);
    registrations.add(&b, 20, 1, 1000, 602);
    EXPECT_EQ(registrations.size(), 4);
    EXPECT_EQ(registrations.recipients(20, 5, 700), std::vector<IccClientCallback*>({&a, &b}));

    registrations.remove(&a, 0);
    EXPECT_EQ(registrations.size(), 1);
    EXPECT_FALSE(registrations.covers(&a, 20, 7, 700));
}
}
