#pragma once
// The MQTT topics and payloads of the networked facility, shared by the
// networked comms client and the facility service.
//
//   velk/state/facility                        retained, service: the service run and its devices
//   velk/state/<device>/router/<destination>   retained, service: "<sequence> <source>"
//   velk/state/<device>/info/<index>           retained, service: "<sequence> <text>"
//   velk/state/<device>/gpi/<index>            retained, service: "<sequence> 0|1"
//   velk/state/<device>/name/<database>/<index> retained, service: "<sequence> <notify 0|1> <name>"
//   velk/command/<user>/<device>/...           the workstation logged in as <user>, the same
//                                              item topics: "<client> <number> <source | text |
//                                              0|1 | notify name>"
//   velk/command/<user>/sync                   "<token>"; the service answers on velk/sync/<user>
//                                              once it has applied what came before
//   velk/sync/<user>                           "<token>"
//   velk/state/<device>/requester/<index>      retained, service: "<user> <text>", who wrote the
//                                              request <text> at <index> of the navigation device
//
// The broker's access list lets each login publish commands below its own
// name only, so the service knows who sent a command from its topic.
//
// Every message is QoS 1 and carries at most payloadLimit bytes (the broker
// drops longer ones). The facility payload is "<start>\n" then one line
// "<device> <sources> <destinations> <text length>" per device. A service run numbers its
// changes upwards from its start (microseconds since 1970 when it started), so
// a later run's numbers are above an earlier run's: a value numbered at or below
// the start of the run a client follows is left over and is not the state.
// Commands carry the sending client's name and its own running number, so the
// service applies a command sent twice (after a reconnection) once.
// Texts are the 8-bit strings of the comms client, carried as they are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velk_shim_wire {

enum Kind { Router, Info, Gpi, Name };

// One index of one device, as its topic names it; `database` only for names.
struct Item
{
    Kind kind = Router;
    int device = 0;
    int database = 0;
    int index = 0;
    bool operator<(const Item& other) const;
};

// What a state topic holds. `number`: source or GPI state; `text`: information
// text or name; `notify`: a name change reported to the callbacks.
struct Value
{
    uint64_t sequence = 0;
    int number = 0;
    std::string text;
    bool notify = false;
};

struct Command
{
    Item item;
    std::string user;     // the login it came from, as its topic says
    std::string client;
    uint64_t number = 0;  // the client's own running number
    int value = 0;        // source or GPI state
    std::string text;     // information text or name
    bool notify = false;  // name changes
};

struct Device
{
    int device = 0;
    int sources = 0;
    int destinations = 0;
    int textLength = 4096;  // the longest text a slot or name of it holds, in bytes
};

struct Facility
{
    uint64_t start = 0;
    std::vector<Device> devices;
};

// The most bytes a message carries: above the longest text a device may hold.
constexpr std::size_t payloadLimit = 65536;

extern const char* const stateFilter;    // velk/state/#
extern const char* const commandFilter;  // velk/command/#
extern const char* const facilityTopic;  // velk/state/facility

std::string stateTopic(const Item& item);
std::string commandTopic(const std::string& user, const Item& item);
std::string syncRequestTopic(const std::string& user);
std::string syncTopic(const std::string& user);
std::string requesterTopic(int device, int index);
// False for topics that name no item (the facility, sync) or name one badly.
bool parseStateTopic(const std::string& topic, Item* item);
bool parseCommandTopic(const std::string& topic, std::string* user, Item* item);
// The user of a sync request topic; false for other topics.
bool parseSyncRequestTopic(const std::string& topic, std::string* user);

std::string valuePayload(Kind kind, const Value& value);
bool parseValue(Kind kind, const std::string& payload, Value* value);

std::string commandPayload(const Command& command);
// Reads the payload of a command for `item` into *command.
bool parseCommand(const Item& item, const std::string& payload, Command* command);

std::string facilityPayload(const Facility& facility);
bool parseFacility(const std::string& payload, Facility* facility);

// A name that may stand in a topic level or a payload field: letters, digits, '-', '_', '.', ':'.
bool isPlainName(const std::string& name);
}
