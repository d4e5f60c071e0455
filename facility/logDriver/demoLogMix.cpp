/*
 * Invents log entries by weighted chance from a fixed table of devices and their faults. next()
 * picks a row, looks up in m_processState how that row's process was left, and rolls for a state
 * that can follow; rows without a restored text are plain information and keep no state. history()
 * draws its time gaps first, then calls next() once for each, so a later next() carries on from
 * the states the history left. The draws all come from m_random, so adding, dropping or reordering
 * a draw or a table row can change the entries a seed gives.
 */
#include "demoLogMix.h"

#include "velk_codes.h"

#include <cmath>
#include <iterator>

namespace {
// One thing that can go wrong (or be reported) on one device.
struct source
{
    const char* device;
    const char* group;
    // The key of m_processState, so it must be unique in the table: two rows with one id would
    // share a fault state.
    const char* process;
    int level;           // the level of its entries; Information never fails
    const char* failed;  // the text when it fails, or the information text
    // Null marks an information row: next() then takes its text from `failed` and rolls for no
    // state.
    const char* restored;
    int weight;          // how often it speaks, relative to the others
};

const source sources[] = {
    {"RTR_MAIN", "MCR", "rtr_main.psu1", LevelMajorAlarm, "PSU 1 failed", "PSU 1 restored", 3},
    {"RTR_MAIN", "MCR", "rtr_main.psu2", LevelMajorAlarm, "PSU 2 failed", "PSU 2 restored", 2},
    {"RTR_MAIN", "MCR", "rtr_main.fan", LevelMinorWarning, "Fan tray speed low", "Fan tray speed normal", 5},
    {"RTR_MAIN", "MCR", "rtr_main.ref", LevelMajorAlarm, "Reference lost", "Reference locked", 2},
    {"RTR_MAIN", "MCR", "rtr_main.ctrl", LevelInfo, "Controller card B took over", nullptr, 2},
    {"RTR_STUDIO_A", "Studio A", "rtr_sa.temp", LevelMajorWarning, "Frame temperature high", "Frame temperature normal", 4},
    {"RTR_STUDIO_A", "Studio A", "rtr_sa.link", LevelMinorAlarm, "Tie line 3 no signal", "Tie line 3 signal present", 4},
    {"RTR_STUDIO_B", "Studio B", "rtr_sb.link", LevelMinorAlarm, "Tie line 7 no signal", "Tie line 7 signal present", 3},
    {"RTR_STUDIO_B", "Studio B", "rtr_sb.salvo", LevelInfo, "Salvo STUDIO B LIVE fired", nullptr, 4},
    {"UMD_MCR", "MCR", "umd_mcr.bus", LevelMinorWarning, "Tally bus timeout", "Tally bus answering", 4},
    {"UMD_MCR", "MCR", "umd_mcr.text", LevelInfo, "Display texts updated", nullptr, 6},
    {"UMD_STUDIO_A", "Studio A", "umd_sa.text", LevelInfo, "Display texts updated", nullptr, 5},
    {"CLOCK_MCR", "Engineering", "clock_mcr.ntp", LevelMajorWarning, "NTP synchronisation lost", "NTP synchronised", 3},
    {"CLOCK_MCR", "Engineering", "clock_mcr.gps", LevelMinorAlarm, "GPS antenna fault", "GPS antenna OK", 1},
    {"VTR_1", "Playout", "vtr1.servo", LevelMinorAlarm, "Servo lock lost", "Servo locked", 3},
    {"VTR_1", "Playout", "vtr1.heads", LevelMinorWarning, "Head clog warning", "Heads clean", 2},
    {"VTR_1", "Playout", "vtr1.transport", LevelInfo, "Tape ejected", nullptr, 6},
    {"VTR_2", "Playout", "vtr2.transport", LevelInfo, "Recording started", nullptr, 6},
    {"VTR_2", "Playout", "vtr2.remote", LevelMajorWarning, "Remote control lost", "Remote control restored", 2},
    {"TALLY_STUDIO_A", "Studio A", "tally_sa.cam1", LevelInfo, "Tally on CAM 1", nullptr, 8},
    {"TALLY_STUDIO_B", "Studio B", "tally_sb.cam2", LevelInfo, "Tally on CAM 2", nullptr, 6},
    {"MIC_LIVE_A", "Studio A", "mic_sa.live", LevelInfo, "Microphone live", nullptr, 5},
    {"MIC_LIVE_A", "Transmission", "tx.silence", LevelMajorAlarm, "Silence on programme output", "Programme audio present", 2},
    {"RTR_MAIN", "Transmission", "tx.link1", LevelMajorAlarm, "TX 1 link down", "TX 1 link up", 2},
};

int totalWeight()
{
    int total = 0;
    for (const source& s : sources)
        total += s.weight;
    return total;
}
}

demoLogMix::demoLogMix(unsigned seed)
    : m_random(seed)
{
}

logEntry demoLogMix::next(const QDateTime& when, int msec)
{
    // Summed once, which holds because the table is const. The rows add up to 90, so pick runs
    // from 0 to 89.
    static const int weights = totalWeight();
    int pick = std::uniform_int_distribution<int>(0, weights - 1)(m_random);
    const source* chosen = &sources[0];
    for (const source& s : sources) {
        // Each row takes as many values of pick as its weight. A pick of 4 is past the first row
        // (weight 3), becomes 1, and is below the second row's 2, so PSU 2 speaks.
        if (pick < s.weight) {
            chosen = &s;
            break;
        }
        pick -= s.weight;
    }

    logEntry entry;
    entry.when = when;
    entry.msec = msec;
    entry.device = QLatin1String(chosen->device);
    entry.group = QLatin1String(chosen->group);
    entry.process = QLatin1String(chosen->process);
    entry.level = chosen->level;
    if (!chosen->restored) {
        entry.state = StateOff;
        entry.text = QLatin1String(chosen->failed);
        return entry;
    }

    // A failed process is acknowledged, or comes back; a sound one fails,
    // now and then forced, latched, ignored or of unknown state.
    const int roll = std::uniform_int_distribution<int>(0, 99)(m_random);
    // A process not seen before counts as StateOff, so its first entry is never an acknowledgement
    // or a return to OK.
    const int previous = m_processState.value(entry.process, StateOff);
    const bool failed = previous == StateOn || previous == StateForceOn || previous == StateAck
        || previous == StateLatched;
    if (failed) {
        // Of 100 rolls, 40 acknowledge, 55 end the fault and 5 force it off. An acknowledged fault
        // is not acknowledged twice: its rolls below 40 end it too, which makes 95.
        if (previous != StateAck && roll < 40)
            entry.state = StateAck;
        else if (roll < 95)
            entry.state = StateOff;
        else
            entry.state = StateForceOff;
    } else {
        // Of 100 rolls: 80 on, 6 forced on, 6 latched, 5 ignored, 3 unknown. The last two carry
        // the failure text but do not count as failed above, so the next entry of that process
        // rolls here again.
        entry.state = roll < 80 ? StateOn : roll < 86 ? StateForceOn : roll < 92 ? StateLatched
            : roll < 97 ? StateIgnore : StateUnknown;
    }
    m_processState.insert(entry.process, entry.state);
    const bool showsFailure = entry.state != StateOff && entry.state != StateForceOff;
    entry.text = QLatin1String(showsFailure ? chosen->failed : chosen->restored);
    if (entry.state == StateAck)
        entry.text += QLatin1String(" - acknowledged");
    return entry;
}

QList<logEntry> demoLogMix::history(int count, const QDateTime& end, qint64 span)
{
    // Gaps drawn from an exponential distribution, now and then a burst of
    // entries a few hundred milliseconds apart, scaled to fill the span.
    std::exponential_distribution<double> gap(1.0);
    std::uniform_int_distribution<int> percent(0, 99);
    // A negative count is taken as 0: no gaps, hence no entries.
    std::vector<double> gaps(size_t(qMax(count, 0)));
    double total = 0;
    for (double& g : gaps) {
        g = percent(m_random) < 15 ? gap(m_random) * 0.01 : gap(m_random);
        total += g;
    }
    // Span is in seconds, offsets in milliseconds. Gaps of 1 and 3 over a span of 8 give a scale
    // of 2000: the offset starts at -8000 and the entries fall at -6000 and 0, the last one at
    // `end` but for rounding.
    const double scale = total > 0 ? double(span) * 1000.0 / total : 0;
    QList<logEntry> entries;
    entries.reserve(count);
    qint64 offset = -qint64(std::llround(total * scale)); // milliseconds before `end`
    for (double g : gaps) {
        offset += qint64(std::llround(g * scale));
        const QDateTime at = end.addMSecs(offset);
        const QTime time = at.time();
        // The time is cut to the whole second because next() takes the milliseconds as a value of
        // their own.
        entries.append(next(QDateTime(at.date(), QTime(time.hour(), time.minute(), time.second())), time.msec()));
    }
    return entries;
}
