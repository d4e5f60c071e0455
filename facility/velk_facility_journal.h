#pragma once
// The commands the facility service took from the broker and has yet to
// apply, kept on disk beside its state file. The MQTT library acknowledges a
// message to the broker once the handler that takes it returns, and the
// broker forgets it then: a service killed before it applied the command and
// wrote the state file would lose it. So each command is appended here from
// inside that handler, before the acknowledgement leaves.
//
// The journal is a row of numbered files, <state file>.journal.<N>; commands
// go to the newest. Once the state file holds everything applied so far, a
// file with nothing left to apply is removed, the newest emptied instead (or
// left for a new one when it has grown past fileBytes). At the start, the
// files an earlier run left are read back, oldest first; the numbering of
// commands drops those it had applied already.
//
// Each record: "<topic bytes> <payload bytes>\n<topic><payload>\n", written in
// one piece. A record cut short at the end of a file (the process ended in the
// middle of the write) was never acknowledged, and is left out.
//
// Thread contract: none; the service guards it with its own lock.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class velk_facility_journal
{
public:
    static constexpr std::size_t fileBytes = 1024 * 1024;

    struct Record
    {
        std::string topic;
        std::string payload;
    };

    // `stateFile`: the files lie beside it; empty: nothing is kept.
    explicit velk_facility_journal(const QString& stateFile);
    ~velk_facility_journal();
    velk_facility_journal(const velk_facility_journal&) = delete;
    velk_facility_journal& operator=(const velk_facility_journal&) = delete;

    // What an earlier run left, oldest first. The files stay until
    // forgetEarlier(), so a service that ends meanwhile finds them again.
    std::vector<Record> earlier(QString* problem) const;
    // What of the earlier records is still to be applied has been appended anew.
    void forgetEarlier();

    // Appends a record to the newest file; the number of the file, which the
    // command carries until done(), or 0 when nothing is kept (no state file,
    // or the write failed: *problem says why).
    uint64_t append(const std::string& topic, const std::string& payload, QString* problem);
    // A command of file `file` has been applied (or dropped).
    void done(uint64_t file);
    // The state file holds every command applied so far.
    void saved();

    // Parses a file's text; records cut short at the end are left out.
    static std::vector<Record> parse(const std::string& text);
    static std::string format(const std::string& topic, const std::string& payload);

private:
    QString fileName(uint64_t number) const;

    const QString m_base;  // "<state file>.journal."; empty: nothing kept
    std::vector<uint64_t> m_earlier;  // the earlier run's files, oldest first
    uint64_t m_newest = 1;
    int m_fd = -1;  // the newest file, once something was appended to it
    std::size_t m_newestBytes = 0;
    std::map<uint64_t, std::size_t> m_waiting;  // per file of this run: commands still to apply
};
