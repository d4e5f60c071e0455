// The networked facility's topics and payloads: what is read back as written,
// and what is refused.
#include "velk_shim_wire.h"

#include <gtest/gtest.h>

namespace {

using namespace velk_shim_wire;

// Each case is written and read against literal strings, so a mistake made alike by the writer and
// the parser still shows.
TEST(ShimWire, ItemsAndValuesReadBackAsWritten)
{
    struct Case
    {
        const char* name;
        Item item;
        Value value;
        std::string topic;
        std::string payload;
    };
    // A value is given as sequence, number, text and notify, and its kind decides which of them go
    // into the payload. For the reported name, {21, 0, "PGM 1", true} becomes "21 1 PGM 1": the 1
    // is the notify flag, and the number is not written.
    const std::vector<Case> cases = {
        {"route", {Router, 10, 0, 3}, {17, 5, {}, false}, "velk/state/10/router/3", "17 5"},
        {"text with spaces", {Info, 20, 0, 4096}, {18, 0, "A, B  C", false}, "velk/state/20/info/4096", "18 A, B  C"},
        {"empty text", {Info, 20, 0, 1}, {19, 0, "", false}, "velk/state/20/info/1", "19 "},
        {"GPI", {Gpi, 20, 0, 7}, {20, 1, {}, false}, "velk/state/20/gpi/7", "20 1"},
        {"name, reported", {Name, 10, 1, 8}, {21, 0, "PGM 1", true}, "velk/state/10/name/1/8", "21 1 PGM 1"},
        {"empty name, quietly", {Name, 10, 0, 2}, {22, 0, "", false}, "velk/state/10/name/0/2", "22 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stateTopic(c.item), c.topic);
        EXPECT_EQ(valuePayload(c.item.kind, c.value), c.payload);
        Item item;
        Value value;
        ASSERT_TRUE(parseStateTopic(c.topic, &item));
        // Items are compared through their ordering: neither sorting before the other means they
        // are the same.
        EXPECT_FALSE(item < c.item || c.item < item);
        // The text is everything after the separating space, so "A, B  C" keeps its double space.
        // "19 " is an empty text, while "17" without the space is refused further down.
        ASSERT_TRUE(parseValue(item.kind, c.payload, &value));
        EXPECT_EQ(value.sequence, c.value.sequence);
        EXPECT_EQ(value.number, c.value.number);
        EXPECT_EQ(value.text, c.value.text);
        EXPECT_EQ(value.notify, c.value.notify);
    }
}

TEST(ShimWire, CommandsCarryTheirLoginInTheTopic)
{
    Command command;
    command.item = {Name, 10, 0, 3};
    command.client = "velk-ws1-host-12-1";
    command.number = 42;
    command.text = "CAM C";
    command.notify = true;
    // The login stands in the topic alone; the payload names the client and its command number,
    // here 42, then the notify flag and the text.
    const std::string topic = commandTopic("ws1", command.item);
    EXPECT_EQ(topic, "velk/command/ws1/10/name/0/3");
    EXPECT_EQ(commandPayload(command), "velk-ws1-host-12-1 42 1 CAM C");

    std::string user;
    Item item;
    Command read;
    ASSERT_TRUE(parseCommandTopic(topic, &user, &item));
    EXPECT_EQ(user, "ws1");
    // The payload does not say what kind it is, so the item read from the topic has to be passed
    // in.
    ASSERT_TRUE(parseCommand(item, commandPayload(command), &read));
    EXPECT_EQ(read.client, command.client);
    EXPECT_EQ(read.number, 42u);
    EXPECT_EQ(read.text, "CAM C");
    EXPECT_TRUE(read.notify);

    EXPECT_EQ(syncRequestTopic("ws2"), "velk/command/ws2/sync");
    EXPECT_TRUE(parseSyncRequestTopic("velk/command/ws2/sync", &user));
    EXPECT_EQ(user, "ws2");
    // Sync requests and item commands share a prefix, and each parser must refuse the other's
    // topics. The opposite case is in the next test.
    EXPECT_FALSE(parseSyncRequestTopic("velk/command/ws2/10/router/1", &user));
}

TEST(ShimWire, MalformedTopicsAndPayloadsAreRefused)
{
    Item item;
    Value value;
    Command command;
    std::string user;
    // Among these are device numbers that are zero, negative or too large for 32 bits, a signed
    // index, levels missing or left over, and a name with one number where it needs two.
    for (const char* topic : {"velk/state/0/router/1", "velk/state/-1/router/1", "velk/state/10/router", "velk/state/10/route/1",
                              "velk/state/10/router/1/2", "velk/state/10/name/1", "velk/state/10/router/+1",
                              "velk/state/99999999999/router/1", "velk/state/facility", "velk/command/ws1/10/router/1"}) {
        SCOPED_TRACE(topic);
        EXPECT_FALSE(parseStateTopic(topic, &item));
    }
    // In turn: no login, a login with a space, a sync request, and a state topic.
    for (const char* topic : {"velk/command/10/router/1", "velk/command/ws 1/10/router/1", "velk/command/ws1/sync",
                              "velk/state/10/router/1"}) {
        SCOPED_TRACE(topic);
        EXPECT_FALSE(parseCommandTopic(topic, &user, &item));
    }
    struct PayloadCase
    {
        Kind kind;
        const char* payload;
    };
    // The same text can be right for one kind and wrong for another: 2 is no GPI state and no
    // notify flag, though a route could carry it.
    for (const PayloadCase& c : std::vector<PayloadCase>{{Router, "17"}, {Router, "17 x"}, {Router, "x 5"}, {Router, "17 -5"},
                                                         {Gpi, "17 2"}, {Gpi, "17 "}, {Name, "17 CAM"}, {Name, "17 2 CAM"},
                                                         {Info, "17"}, {Info, ""}, {Router, "-17 5"}}) {
        SCOPED_TRACE(c.payload);
        EXPECT_FALSE(parseValue(c.kind, c.payload, &value));
    }
    // The client, the command number and the value must all be there, and a client name with a
    // slash is refused. "five" fails because a router command needs a number.
    for (const char* payload : {"", "client", "client 1", "client x 5", "cli/ent 1 5", "client 1 five"}) {
        SCOPED_TRACE(payload);
        EXPECT_FALSE(parseCommand({Router, 10, 0, 1}, payload, &command));
    }
    Facility facility;
    // The start number and each device line must end in a newline, so a payload cut short is
    // refused. Device 0, a text length of 0 and a fifth field are refused as well.
    for (const char* payload : {"", "x\n", "12", "12\n10 16\n", "12\n0 1 1\n", "12\n10 16 16", "12\n10 16 16 0\n",
                                "12\n10 16 16 x\n", "12\n10 16 16 4 4\n"}) {
        SCOPED_TRACE(payload);
        EXPECT_FALSE(parseFacility(payload, &facility));
    }
    // The fourth number on a device line is the text length and may be left out. Zero destinations
    // are accepted, as for device 998.
    ASSERT_TRUE(parseFacility("12\n10 16 16\n998 0 0 250\n", &facility));
    EXPECT_EQ(facility.start, 12u);
    ASSERT_EQ(facility.devices.size(), 2u);
    EXPECT_EQ(facility.devices[1].device, 998);
    // A line without the text length keeps the default.
    EXPECT_EQ(facility.devices[0].textLength, 4096);
    EXPECT_EQ(facility.devices[1].textLength, 250);
    EXPECT_EQ(facility.devices[1].destinations, 0);
    Facility again;
    // Writing the facility out and reading it again must keep a text length that differs from the
    // default.
    ASSERT_TRUE(parseFacility(facilityPayload(facility), &again));
    EXPECT_EQ(again.devices[1].textLength, 250);
}

}  // namespace
