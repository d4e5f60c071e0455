// What a workstation, a broker or a damaged state file can hand the facility:
// command topics and payloads, state payloads, the facility description and
// the service's state file. The first byte picks the reader; whatever a
// reader accepts must be written back to a text it reads to the same.
#include "velk_facility_stateFile.h"
#include "velk_shim_wire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace velk_shim_wire;

namespace {
// Aborting is how a broken rule reaches the fuzzer: it keeps the input of a run that crashed,
// while a plain return would count as a pass.
void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "wire: %s\n", what);
    std::abort();
}

// Compares all four members whatever the kind, so a member that a kind does not use must still
// come out of both parses alike.
bool sameValue(const Value& a, const Value& b)
{
    return a.sequence == b.sequence && a.number == b.number && a.text == b.text && a.notify == b.notify;
}

Kind kindOf(uint8_t byte)
{
    return Kind(byte % 4);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to pick a reader with, and size - 1 below would wrap round.
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder picks the reader, so every byte value leads to one: 7 % 5 = 2 is the facility
    // description, and 4 or 9 the state file.
    switch (data[0] % 5) {
    case 0: {  // a command: its topic up to the first line feed, then its payload
        const size_t end = text.find('\n');
        const std::string topic = text.substr(0, end);
        // With no line feed, end is npos: the whole text is the topic, and end + 1 would wrap to 0
        // and make the whole text the payload as well, so that case gets an empty one. "a\nb"
        // gives topic "a" and payload "b".
        const std::string payload = end == std::string::npos ? std::string() : text.substr(end + 1);
        std::string user;
        Item item;
        Command command;
        if (!parseCommandTopic(topic, &user, &item)) {
            // The answer is not used: a text that is no command topic only has to pass through
            // this reader without crashing.
            parseSyncRequestTopic(topic, &user);
            return 0;
        }
        require(isPlainName(user), "a command topic's login is not a plain name");
        std::string again;
        Item back;
        require(parseCommandTopic(commandTopic(user, item), &again, &back) && again == user, "command topic round trip");
        if (!parseCommand(item, payload, &command))
            return 0;
        require(isPlainName(command.client), "a command's client is not a plain name");
        Command reread;
        // The item comes from the topic and not from the payload, so both readings must be given
        // the same one.
        require(parseCommand(item, commandPayload(command), &reread), "command payload round trip");
        require(reread.client == command.client && reread.number == command.number && reread.value == command.value
                    && reread.text == command.text && reread.notify == command.notify,
                "command payload read back otherwise");
        return 0;
    }
    case 1: {  // a state value of each kind
        // The byte that picks the kind is also the first of the text: '1' is 49, and 49 % 4 = 1,
        // so a text beginning with "1" is read as Kind(1).
        const Kind kind = kindOf(size > 1 ? data[1] : 0);
        Value value;
        if (!parseValue(kind, text, &value))
            return 0;
        Value reread;
        require(parseValue(kind, valuePayload(kind, value), &reread) && sameValue(value, reread), "value round trip");
        return 0;
    }
    case 2: {
        Facility facility;
        if (!parseFacility(text, &facility))
            return 0;
        Facility reread;
        require(parseFacility(facilityPayload(facility), &reread) && reread.start == facility.start
                    && reread.devices.size() == facility.devices.size(),
                "facility round trip");
        // The device counts were found equal above, so i is valid in both lists.
        for (size_t i = 0; i < facility.devices.size(); ++i)
            require(reread.devices[i].device == facility.devices[i].device
                        && reread.devices[i].destinations == facility.devices[i].destinations
                        && reread.devices[i].textLength == facility.devices[i].textLength,
                    "facility device read back otherwise");
        return 0;
    }
    case 3: {
        Item item;
        if (parseStateTopic(text, &item)) {
            Item back;
            // Two items count as equal when neither sorts before the other.
            require(parseStateTopic(stateTopic(item), &back) && !(back < item) && !(item < back), "state topic round trip");
        }
        return 0;
    }
    default: {
        velk_facility_stateFile::Contents contents;
        if (!velk_facility_stateFile::parse(text, &contents))
            return 0;
        // The input may spell the same contents in another way, so it is not compared with this
        // text; what must hold is that the written form, read and written again, stays the same.
        const std::string written = velk_facility_stateFile::format(contents);
        velk_facility_stateFile::Contents reread;
        require(velk_facility_stateFile::parse(written, &reread), "state file round trip");
        require(velk_facility_stateFile::format(reread) == written, "state file read back otherwise");
        return 0;
    }
    }
}
