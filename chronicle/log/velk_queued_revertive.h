#pragma once
// One log driver report on its way from the comms thread to the list: made
// on the comms thread, owned by its queue, then by the event that carries it.

#include <string>

struct velk_queued_revertive
{
    int device = 0;
    int index = 0;
    std::string value; // the revertive text as the comms client gave it
};
