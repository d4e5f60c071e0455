// What the facility service keeps and bounds, without a broker: the state
// file and what a new run takes over from it, the numbers of the clients'
// last commands, the queues per login it takes commands from and the journal
// of the commands it has yet to apply.
#include "velk_facility_commandNumbers.h"
#include "velk_facility_inbox.h"
#include "velk_facility_journal.h"
#include "velk_facility_state.h"
#include "velk_facility_stateFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace velk_shim_wire;

// Every message a state hands to the broker, as "topic payload".
struct publications
{
    QStringList messages;
    velk_facility_state::publisher publisher()
    {
        return [this](const std::string& topic, const std::string& payload) {
            messages.append(QString::fromStdString(topic + ' ' + payload));
        };
    }
};

Command command(Kind kind, int device, int index, int value, const std::string& text = {}, int database = 0)
{
    Command c;
    c.item = {kind, device, database, index};
    c.user = "ws1";
    c.client = "ws1-test";
    c.number = 1;
    c.value = value;
    c.text = text;
    return c;
}

TEST(FacilityKeeping, ANewRunTakesOverTheKeptStateAndItsNumbering)
{
    publications before;
    velk_facility_state old(1000000, before.publisher());
    ASSERT_EQ(old.apply(command(Router, 10, 5, 7)), QString());
    ASSERT_EQ(old.apply(command(Info, 20, 3, 0, "line one\nline two, with spaces ")), QString());
    ASSERT_EQ(old.apply(command(Gpi, 20, 2, 1)), QString());
    ASSERT_EQ(old.apply(command(Name, 10, 8, 0, "GFX 1")), QString());
    ASSERT_EQ(old.apply(command(Router, 10, 5, 9)), QString());
    velk_facility_stateFile::Contents kept = old.kept();
    kept.commands = {{"ws1", "velk-ws1-a", 17}, {"ws2", "velk-ws2-b", 4}};

    // Through the file, as a restarted service reads it.
    const QTemporaryDir dir;
    const QString file = dir.path() + "/folder/facility.state";
    ASSERT_EQ(velk_facility_stateFile::write(file, velk_facility_stateFile::format(kept)), QString());
    EXPECT_FALSE(QFile::exists(file + ".new"));
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    velk_facility_stateFile::Contents read;
    bool missing = true;
    ASSERT_EQ(velk_facility_stateFile::read(file, &read, &missing), QString());
    EXPECT_FALSE(missing);
    EXPECT_EQ(read.commands.size(), 2u);
    EXPECT_EQ(read.commands[0].number, 17u);

    publications after;
    velk_facility_state fresh(2000000, after.publisher());
    EXPECT_EQ(fresh.restore(read), kept.values.size());
    EXPECT_EQ(fresh.start(), 1000000u);
    // The same run, values and numbers: a client that followed the old run
    // sees nothing new.
    old.publishAll();
    fresh.publishAll();
    EXPECT_EQ(after.messages, before.messages.mid(before.messages.size() - after.messages.size()));
    // And the numbering goes on above the kept numbers.
    ASSERT_EQ(fresh.apply(command(Gpi, 20, 2, 0)), QString());
    Value value;
    ASSERT_TRUE(parseValue(Gpi, after.messages.last().section(' ', 1).toStdString(), &value));
    EXPECT_EQ(value.sequence, kept.sequence + 1);
}

TEST(FacilityKeeping, KeptValuesTheDevicesCannotHoldAreLeftOut)
{
    velk_facility_state fresh(2000000, [](const std::string&, const std::string&) {});
    velk_facility_stateFile::Contents kept;
    kept.start = 1000000;
    kept.sequence = 1000010;
    const auto value = [](uint64_t sequence, int number, const std::string& text = {}) {
        Value v;
        v.sequence = sequence;
        v.number = number;
        v.text = text;
        return v;
    };
    kept.values = {
        {{Router, 10, 0, 3}, value(1000001, 4)},                         // taken
        {{Router, 10, 0, 17}, value(1000002, 4)},                        // no destination 17
        {{Router, 10, 0, 4}, value(1000003, 99)},                        // no source 99
        {{Router, 99, 0, 1}, value(1000004, 1)},                         // no device 99
        {{Info, 20, 0, 1}, value(1000005, 0, std::string(5000, 'x'))},  // longer than a slot
        {{Info, 20, 0, 2}, value(1000011, 0, "later than the numbering")},
        {{Info, 20, 0, 3}, value(999999, 0, "of an earlier run")},
    };
    EXPECT_EQ(fresh.restore(kept), 1u);
}

TEST(FacilityKeeping, APartOrAForeignFileIsNoState)
{
    velk_facility_stateFile::Contents kept;
    kept.start = 5;
    kept.sequence = 9;
    Value text;
    text.sequence = 7;
    text.text = "ab";
    kept.values = {{{Info, 20, 0, 1}, text}};
    kept.commands = {{"ws1", "c", 3}};
    const std::string whole = velk_facility_stateFile::format(kept);
    velk_facility_stateFile::Contents read;
    ASSERT_TRUE(velk_facility_stateFile::parse(whole, &read));
    ASSERT_EQ(read.values.size(), 1u);
    EXPECT_EQ(read.values[0].second.text, "ab");

    for (std::size_t cut : {std::size_t(0), std::size_t(10), whole.size() / 2, whole.size() - 1})
        EXPECT_FALSE(velk_facility_stateFile::parse(whole.substr(0, cut), &read)) << cut;
    const std::vector<std::string> foreign = {
        "something else\n",
        whole + "more\n",
        "velk-facility-state 1\nstart 5\nsequence 9\nvalue velk/state/20/info/1 99\nab\nend\n",
        "velk-facility-state 1\nstart 5\nsequence 9\nvalue velk/state/20/info/1 3\n7 ab\nend\n",
        "velk-facility-state 1\nstart 5\nsequence 9\ncommand ws/1 c 3\nend\n",
        "velk-facility-state 2\nstart 5\nsequence 9\nend\n",
    };
    for (const std::string& text : foreign)
        EXPECT_FALSE(velk_facility_stateFile::parse(text, &read)) << text;
}

TEST(FacilityKeeping, CommandNumbersAreTakenOnceAndBoundedPerLogin)
{
    velk_facility_commandNumbers numbers;
    EXPECT_TRUE(numbers.take("ws1", "a", 5));
    EXPECT_FALSE(numbers.take("ws1", "a", 5));  // sent again
    EXPECT_FALSE(numbers.take("ws1", "a", 4));  // overtaken
    EXPECT_TRUE(numbers.take("ws1", "a", 6));
    EXPECT_TRUE(numbers.take("ws2", "a", 5));   // another login's client of the same name

    // A login that invents client names keeps its most recent ones only.
    for (int n = 0; n < 100000; ++n)
        numbers.take("ws3", "name" + std::to_string(n), 1);
    EXPECT_EQ(numbers.size(), 2 + velk_facility_commandNumbers::clientsPerLogin);
    EXPECT_FALSE(numbers.take("ws3", "name99999", 1));
    EXPECT_FALSE(numbers.take("ws1", "a", 6));  // the others' stay

    velk_facility_commandNumbers restored;
    restored.restore(numbers.entries());
    EXPECT_EQ(restored.size(), numbers.size());
    EXPECT_FALSE(restored.take("ws1", "a", 6));
    EXPECT_TRUE(restored.take("ws1", "a", 7));
}

velk_facility_inbox::Entry entry(const std::string& user, uint64_t number, std::size_t textSize = 0)
{
    velk_facility_inbox::Entry e;
    e.user = user;
    e.command.user = user;
    e.command.client = user + "-client";
    e.command.number = number;
    e.command.text.assign(textSize, 't');
    return e;
}

TEST(FacilityKeeping, TheInboxTakesTheLoginsInTurnAndBoundsEach)
{
    velk_facility_inbox inbox(100, 1 << 20);
    for (uint64_t n = 1; n <= 100; ++n)
        ASSERT_TRUE(inbox.push(entry("ws2", n)));
    EXPECT_FALSE(inbox.push(entry("ws2", 101)));  // its queue is full
    ASSERT_TRUE(inbox.push(entry("ws1", 1)));     // the others' are not
    ASSERT_TRUE(inbox.push(entry("ws1", 2)));
    ASSERT_TRUE(inbox.push(entry("ws3", 1)));

    QStringList order;
    velk_facility_inbox::Entry taken;
    while (order.size() < 6 && inbox.pop(&taken))
        order.append(QString::fromStdString(taken.user) + ' ' + QString::number(taken.command.number));
    EXPECT_EQ(order, QStringList({"ws2 1", "ws1 1", "ws3 1", "ws2 2", "ws1 2", "ws2 3"}));
    EXPECT_EQ(inbox.waiting("ws2"), 97u);
    EXPECT_EQ(inbox.waiting("ws1"), 0u);

    // Bounded in bytes as well: a few long texts fill it.
    velk_facility_inbox small(1000, 100000);
    int takenLong = 0;
    while (small.push(entry("ws2", 1, 30000)))
        ++takenLong;
    EXPECT_EQ(takenLong, 3);
    EXPECT_TRUE(small.push(entry("ws1", 1, 30000)));
}

TEST(FacilityKeeping, EachLoginIsTakenAtItsRateAtMost)
{
    velk_facility_inbox inbox(1000, 1 << 20, 10);
    for (uint64_t n = 1; n <= 30; ++n)
        ASSERT_TRUE(inbox.push(entry("ws2", n)));
    velk_facility_inbox::Entry sync = entry("ws2", 0);
    sync.sync = true;
    const auto start = velk_facility_inbox::clock::now();
    int taken = 0;
    velk_facility_inbox::Entry e;
    while (inbox.pop(&e, start))
        ++taken;
    EXPECT_EQ(taken, 10);  // the burst
    // Another login is not held up by it.
    ASSERT_TRUE(inbox.push(entry("ws1", 1)));
    ASSERT_TRUE(inbox.pop(&e, start));
    EXPECT_EQ(e.user, "ws1");
    EXPECT_FALSE(inbox.pop(&e, start));
    // Half a second later, half as many again.
    taken = 0;
    while (inbox.pop(&e, start + std::chrono::milliseconds(500)))
        ++taken;
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(inbox.waiting("ws2"), 15u);
}

// A record cut short at the end, as by a process killed in the middle of a
// write, is left out; the records before it are read.
TEST(FacilityKeeping, TheJournalReadsWholeRecordsOnly)
{
    const std::string first = velk_facility_journal::format("velk/command/ws1/20/info/1", "c 1 a b\n");
    const std::string second = velk_facility_journal::format("velk/command/ws1/20/info/2", "");
    const std::string both = first + second;
    const auto read = velk_facility_journal::parse(both);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].payload, "c 1 a b\n");
    EXPECT_EQ(read[1].topic, "velk/command/ws1/20/info/2");
    EXPECT_TRUE(read[1].payload.empty());
    for (std::size_t cut = first.size(); cut < both.size(); ++cut)
        EXPECT_EQ(velk_facility_journal::parse(both.substr(0, cut)).size(), 1u) << cut;
    for (const std::string& broken : {std::string("x 1\nab\n"), std::string("99999999999999999999 1\n"), std::string("2 2\nabcdX")})
        EXPECT_TRUE(velk_facility_journal::parse(broken).empty()) << broken;
}

// A journal's file goes once the state file holds all it kept; what was not
// applied is read back by the next run, which keeps it anew before the old
// files go.
TEST(FacilityKeeping, TheJournalKeepsWhatIsNotAppliedYet)
{
    QTemporaryDir dir;
    const QString state = dir.path() + "/facility.state";
    const auto files = [&] { return QDir(dir.path()).entryList(QDir::Files); };
    {
        velk_facility_journal journal(state);
        QString problem;
        EXPECT_TRUE(journal.earlier(&problem).empty());
        const uint64_t a = journal.append("t/a", "1", &problem);
        const uint64_t b = journal.append("t/b", "2", &problem);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(a, b);
        journal.done(a);
        journal.saved();
        // One still waits: the file stays as it is.
        EXPECT_EQ(files(), QStringList({"facility.state.journal.1"}));
        journal.done(b);
        journal.saved();
        QFile emptied(state + ".journal.1");
        ASSERT_TRUE(emptied.open(QIODevice::ReadOnly));
        EXPECT_TRUE(emptied.readAll().isEmpty());
        journal.append("t/c", "3", &problem);
        journal.append("t/d", "4", &problem);
    }
    velk_facility_journal next(state);
    QString problem;
    const auto earlier = next.earlier(&problem);
    ASSERT_EQ(earlier.size(), 2u);
    EXPECT_EQ(earlier[0].topic, "t/c");
    EXPECT_EQ(earlier[1].payload, "4");
    EXPECT_EQ(next.append("t/d", "4", &problem), 2u);
    next.forgetEarlier();
    EXPECT_EQ(files(), QStringList({"facility.state.journal.2"}));
    EXPECT_TRUE(velk_facility_journal(QString()).append("t/e", "5", &problem) == 0 && problem.isEmpty());
}

}  // namespace
