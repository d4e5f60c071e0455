// The hand-over queues' store: first in, first out, across the end of its
// block and while it grows, and what removeIf and clear leave.
#include "velk_ringQueue.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Reads by index from the front, where 0 is the oldest item, and takes nothing out, so the queue
// can still be checked afterwards.
std::vector<std::string> contents(const velk_ringQueue<std::string>& queue)
{
    std::vector<std::string> all;
    for (std::size_t i = 0; i < queue.size(); ++i)
        all.push_back(queue[i]);
    return all;
}

// Names long enough to live outside the string itself, so that a slot that
// kept or lost one shows.
std::string item(int n)
{
    return "change number " + std::to_string(n) + " of a long burst";
}

// item(from) .. item(to - 1) at the back.
void pushItems(velk_ringQueue<std::string>& queue, int from, int to)
{
    for (int n = from; n < to; ++n)
        queue.push_back(item(n));
}

// act works on a new queue; expected lists what must remain, front first.
struct RingCase
{
    const char* name;
    std::function<void(velk_ringQueue<std::string>&)> act;
    std::vector<std::string> expected;
};

TEST(velkRingQueue, KeepsOrderAcrossItsEndAndAsItGrows)
{
    const RingCase cases[] = {
        {"empty", [](velk_ringQueue<std::string>&) {}, {}},
        {"around the end of the block",
         [](velk_ringQueue<std::string>& q) {
             // Counted in four slots: 0 to 2 take three, two pops free the first two, and 3, 4 and
             // 5 go into the last slot and the two freed ones.
             pushItems(q, 0, 3);
             q.pop_front();
             q.pop_front();
             pushItems(q, 3, 6);
         },
         {item(2), item(3), item(4), item(5)}},
        {"grown while it went around",
         [](velk_ringQueue<std::string>& q) {
             // With four slots, 1 to 4 fill the block and 4 lies before 1 in it. Item 5 makes it
             // grow, which has to carry the items over in queue order, not slot order.
             pushItems(q, 0, 3);
             q.pop_front();
             pushItems(q, 3, 12);
         },
         {item(1), item(2), item(3), item(4), item(5), item(6), item(7), item(8), item(9), item(10), item(11)}},
        {"taken from the front",
         [](velk_ringQueue<std::string>& q) {
             pushItems(q, 0, 6);
             for (int n = 0; n < 4; ++n) {
                 // Moving the string out does not shorten the queue; pop_front() must still follow
                 // to drop the emptied slot.
                 EXPECT_EQ(std::string(std::move(q.front())), item(n));
                 q.pop_front();
             }
         },
         {item(4), item(5)}},
        {"some removed, around the end",
         [](velk_ringQueue<std::string>& q) {
             pushItems(q, 0, 4);
             q.pop_front();
             q.pop_front();
             pushItems(q, 4, 8);
             q.removeIf([](const std::string& s) { return s == item(3) || s == item(6); });
             // An item added after the removal shows that the back was moved up to the last one
             // kept.
             q.push_back(item(8));
         },
         {item(2), item(4), item(5), item(7), item(8)}},
        {"all removed", [](velk_ringQueue<std::string>& q) {
             pushItems(q, 0, 5);
             q.removeIf([](const std::string&) { return true; });
         },
         {}},
        {"cleared and used again",
         [](velk_ringQueue<std::string>& q) {
             pushItems(q, 0, 7);
             q.clear();
             q.push_back(item(9));
         },
         {item(9)}},
    };
    for (const RingCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts small, so that a few items suffice to reach the end and to force growth.
        velk_ringQueue<std::string> queue(4);
        k.act(queue);
        EXPECT_EQ(queue.size(), k.expected.size());
        EXPECT_EQ(queue.empty(), k.expected.empty());
        EXPECT_EQ(contents(queue), k.expected);
        // front() is asked only of a queue that holds something.
        if (!k.expected.empty()) {
            EXPECT_EQ(queue.front(), k.expected.front());
        }
    }
}

}
