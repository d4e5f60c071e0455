/*
 * Turns router, info, GPI and name changes into MQTT topics and payloads and back. The topic says
 * which item is meant and the payload carries its value, so a payload can only be read once its
 * topic has given the kind. Payload fields are split by single spaces, with free text last so that
 * it may hold spaces itself. The parsers return false for malformed input, and those for items,
 * values, commands and the facility fill their result only on success.
 */
#include "velk_shim_wire.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <tuple>

namespace velk_shim_wire {

const char* const stateFilter = "velk/state/#";
const char* const commandFilter = "velk/command/#";
const char* const facilityTopic = "velk/state/facility";

namespace {

const char* const stateRoot = "velk/state/";
const char* const commandRoot = "velk/command/";

const char* kindName(Kind kind)
{
    switch (kind) {
    case Router:
        return "router";
    case Info:
        return "info";
    case Gpi:
        return "gpi";
    case Name:
        break;
    }
    return "name";
}

// Digits only, no sign, no leading space; fits the type.
bool readUnsigned(const std::string& text, uint64_t* value)
{
    // The largest 64-bit number, 18446744073709551615, has 20 digits; leading zeros count towards
    // the limit too.
    if (text.empty() || text.size() > 20)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // strtoull sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number. Twenty digits can still overflow, as 99999999999999999999 does.
    errno = 0;
    const unsigned long long read = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    *value = read;
    return true;
}

bool readInt(const std::string& text, int* value)
{
    uint64_t read = 0;
    if (!readUnsigned(text, &read) || read > uint64_t(INT_MAX))
        return false;
    *value = int(read);
    return true;
}

std::vector<std::string> levels(const std::string& path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        // Empty levels are kept: "3//5" gives "3", "" and "5". parseItemPath then refuses them.
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            return parts;
        from = slash + 1;
    }
}

std::string itemPath(const Item& item)
{
    // Router destination 5 of device 3 gives "3/router/5"; a name also carries its database, as in
    // "3/name/1/12".
    std::string path = std::to_string(item.device) + '/' + kindName(item.kind) + '/';
    if (item.kind == Name)
        path += std::to_string(item.database) + '/';
    return path + std::to_string(item.index);
}

bool parseItemPath(const std::string& topic, const char* root, Item* item)
{
    const std::string prefix = root;
    if (topic.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::vector<std::string> parts = levels(topic.substr(prefix.size()));
    if (parts.size() < 3)
        return false;
    Item read;
    // Device numbers start at 1. Index and database are only read as numbers here; whether the
    // device has them is not checked.
    if (!readInt(parts[0], &read.device) || read.device < 1)
        return false;
    const std::string& kind = parts[1];
    if (kind == "name") {
        if (parts.size() != 4 || !readInt(parts[2], &read.database) || !readInt(parts[3], &read.index))
            return false;
        read.kind = Name;
    } else {
        if (parts.size() != 3 || !readInt(parts[2], &read.index))
            return false;
        if (kind == "router")
            read.kind = Router;
        else if (kind == "info")
            read.kind = Info;
        else if (kind == "gpi")
            read.kind = Gpi;
        else
            return false;
    }
    *item = read;
    return true;
}

// Splits off the first field before a space; false when there is no space.
bool splitField(const std::string& text, std::string* field, std::string* rest)
{
    // Only the first space counts: "1 Camera 2" gives "1" and "Camera 2". The field is written
    // before the rest is taken from text, so field must not point to text itself.
    const size_t space = text.find(' ');
    if (space == std::string::npos)
        return false;
    *field = text.substr(0, space);
    *rest = text.substr(space + 1);
    return true;
}

bool readFlag(const std::string& text, bool* flag)
{
    if (text != "0" && text != "1")
        return false;
    *flag = text == "1";
    return true;
}

// The part of a payload after its leading fields: a number, a GPI state, a
// text, or a notify flag and a name.
std::string body(Kind kind, int number, const std::string& text, bool notify)
{
    // A router gives its source, such as "7"; a GPI gives "1" for a nonzero number; a name gives
    // "1 Cam 2" when notify is set.
    switch (kind) {
    case Router:
        return std::to_string(number);
    case Gpi:
        return number ? "1" : "0";
    case Info:
        return text;
    case Name:
        break;
    }
    return std::string(notify ? "1 " : "0 ") + text;
}

bool parseBody(Kind kind, const std::string& text, int* number, std::string* outText, bool* notify)
{
    // The mirror of body(): writes only the outputs the kind uses. An empty info text is valid.
    switch (kind) {
    case Router:
        return readInt(text, number);
    case Gpi: {
        bool state = false;
        if (!readFlag(text, &state))
            return false;
        *number = state ? 1 : 0;
        return true;
    }
    case Info:
        *outText = text;
        return true;
    case Name:
        break;
    }
    std::string flag;
    // The name is written before the flag is checked, so a refused payload may leave outText
    // changed. parseValue and parseCommand pass fields of a local object, which keeps that from
    // their callers.
    return splitField(text, &flag, outText) && readFlag(flag, notify);
}

}  // namespace

bool Item::operator<(const Item& other) const
{
    return std::tie(device, kind, database, index) < std::tie(other.device, other.kind, other.database, other.index);
}

std::string stateTopic(const Item& item)
{
    return stateRoot + itemPath(item);
}

std::string commandTopic(const std::string& user, const Item& item)
{
    return commandRoot + user + '/' + itemPath(item);
}

std::string syncRequestTopic(const std::string& user)
{
    return commandRoot + user + "/sync";
}

std::string syncTopic(const std::string& user)
{
    return "velk/sync/" + user;
}

std::string requesterTopic(int device, int index)
{
    // Lies below the state root, so stateFilter matches it, but parseStateTopic refuses it:
    // "requester" is no kind of item.
    return std::string(stateRoot) + std::to_string(device) + "/requester/" + std::to_string(index);
}

bool parseStateTopic(const std::string& topic, Item* item)
{
    return parseItemPath(topic, stateRoot, item);
}

// The login below velk/command/ and what follows it.
bool splitCommandTopic(const std::string& topic, std::string* user, std::string* rest)
{
    const std::string prefix = commandRoot;
    if (topic.compare(0, prefix.size(), prefix) != 0)
        return false;
    // In velk/command/desk1/3/router/5 the login ends at the next slash: user is "desk1" and rest
    // "3/router/5".
    const size_t slash = topic.find('/', prefix.size());
    if (slash == std::string::npos)
        return false;
    *user = topic.substr(prefix.size(), slash - prefix.size());
    *rest = topic.substr(slash + 1);
    return isPlainName(*user);
}

bool parseCommandTopic(const std::string& topic, std::string* user, Item* item)
{
    std::string rest;
    // The root is empty because splitCommandTopic has already cut it off.
    return splitCommandTopic(topic, user, &rest) && parseItemPath(rest, "", item);
}

bool parseSyncRequestTopic(const std::string& topic, std::string* user)
{
    std::string rest;
    return splitCommandTopic(topic, user, &rest) && rest == "sync";
}

std::string valuePayload(Kind kind, const Value& value)
{
    return std::to_string(value.sequence) + ' ' + body(kind, value.number, value.text, value.notify);
}

bool parseValue(Kind kind, const std::string& payload, Value* value)
{
    std::string sequence;
    std::string rest;
    Value read;
    if (!splitField(payload, &sequence, &rest) || !readUnsigned(sequence, &read.sequence))
        return false;
    if (!parseBody(kind, rest, &read.number, &read.text, &read.notify))
        return false;
    *value = read;
    return true;
}

std::string commandPayload(const Command& command)
{
    // Client ws1, number 15 and source 7 give "ws1 15 7". A space in the client would shift the
    // fields; parseCommand takes only a plain name there.
    return command.client + ' ' + std::to_string(command.number) + ' '
           + body(command.item.kind, command.value, command.text, command.notify);
}

bool parseCommand(const Item& item, const std::string& payload, Command* command)
{
    Command read;
    read.item = item;
    std::string number;
    std::string rest;
    std::string tail;
    if (!splitField(payload, &read.client, &rest) || !isPlainName(read.client))
        return false;
    if (!splitField(rest, &number, &tail) || !readUnsigned(number, &read.number))
        return false;
    if (!parseBody(item.kind, tail, &read.value, &read.text, &read.notify))
        return false;
    *command = read;
    return true;
}

std::string facilityPayload(const Facility& facility)
{
    // The first line is the start number, then comes one line per device, such as "1 32 16 4096"
    // for device 1 with 32 sources, 16 destinations and texts of 4096 bytes.
    std::string payload = std::to_string(facility.start) + '\n';
    for (const Device& d : facility.devices)
        payload += std::to_string(d.device) + ' ' + std::to_string(d.sources) + ' ' + std::to_string(d.destinations) + ' '
                   + std::to_string(d.textLength) + '\n';
    return payload;
}

bool parseFacility(const std::string& payload, Facility* facility)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < payload.size()) {
        const size_t end = payload.find('\n', from);
        if (end == std::string::npos)
            return false;  // every line ends in a line feed
        lines.push_back(payload.substr(from, end - from));
        from = end + 1;
    }
    Facility read;
    // A start line alone is valid and gives no devices.
    if (lines.empty() || !readUnsigned(lines[0], &read.start))
        return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string device, sources, destinations, length, rest;
        Device d;
        // "1 32 16 4096" leaves "16 4096" in destinations, which is split further below. One bad
        // line refuses the whole payload.
        if (!splitField(lines[i], &device, &rest) || !splitField(rest, &sources, &destinations)
            || !readInt(device, &d.device) || !readInt(sources, &d.sources) || d.device < 1)
            return false;
        // The text length came later: a line without it keeps the default.
        if (splitField(destinations, &rest, &length)) {
            // The count came through rest because splitField, writing into its own input, would
            // lose the length.
            destinations = rest;
            if (!readInt(length, &d.textLength) || d.textLength < 1)
                return false;
        }
        if (!readInt(destinations, &d.destinations))
            return false;
        read.devices.push_back(d);
    }
    *facility = read;
    return true;
}

bool isPlainName(const std::string& name)
{
    if (name.empty() || name.size() > 200)
        return false;
    for (char c : name) {
        // Leaves out what has a meaning elsewhere: the slash between topic levels, the space
        // between payload fields, and the MQTT wildcards + and #.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '_' || c == '.' || c == ':';
        if (!plain)
            return false;
    }
    return true;
}

}  // namespace velk_shim_wire
