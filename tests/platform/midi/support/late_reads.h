#pragma once
// What a JACK client's record of another client's messages may lack, or
// hold twice, through no fault of its own.
//
// jackd (in its default, asynchronous mode) begins each cycle on time
// whether or not every client has finished the last one. The sender then
// clears and refills its port's buffer while a late reader has yet to read
// the last period, or is reading it: the reader's thread was not woken in
// time, or was stopped by the scheduler within its cycle (nothing here runs
// with real-time priority, and a sanitised process is slow). That reader
// gets the newer burst instead, or the start of the old one and the rest of
// the new, and its next cycle reads the newer burst again from its start. A
// reader that catches up with the sender refilling the buffer finds fewer
// events than it counted: RtMidi reads on without checking, handing over
// what is in the last event's place again for each one left. The client's
// own code never saw what it lacks, however quick it is. jackd tells such
// cycles on its output: "client = NAME was not finished" for the
// late clients of the first cycle begun too early, and "Process error" for
// every cycle begun before the last one finished.
#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lvtest {

struct ServerLateness {
  size_t cyclesBegunEarly = 0;
  std::map<std::string, size_t> lateClients;  // by name: how often reported late
};

// Reads jackd's output (of a window of the test's choosing).
inline ServerLateness ReadLateness(const std::string& output) {
  ServerLateness lateness;
  for (size_t at = output.find("Process error"); at != std::string::npos; at = output.find("Process error", at + 1))
    ++lateness.cyclesBegunEarly;
  const std::string before = "client = ";
  const std::string after = " was not finished";
  for (size_t at = output.find(before); at != std::string::npos; at = output.find(before, at + 1)) {
    const size_t name = at + before.size();
    const size_t end = output.find(after, name);
    const size_t line = output.find('\n', name);
    if (end != std::string::npos && end < line) ++lateness.lateClients[output.substr(name, end - name)];
  }
  return lateness;
}

// Compares what a client recorded (numbers of the messages sent, in the
// order recorded) with what it should hold (increasing numbers). Empty when
// they are the same, or differ only as late reads make them differ: each
// message read again follows a re-read from the start of a burst, or repeats
// the one before it up to the end of a read (the next burst's start, or the
// end of the record), each
// stretch missing ends where a burst ends, neither the bursts read again nor
// the bursts missing messages outnumber the cycles the server began early;
// and then only when `late` (the server reported the reader or the sender
// late). Otherwise, what differs.
inline std::string DeparturesNoLateReadExplains(const std::vector<size_t>& record, const std::vector<size_t>& due,
                                                const std::vector<size_t>& burstStarts, size_t sent,
                                                const ServerLateness& lateness, bool late) {
  const std::set<size_t> starts(burstStarts.begin(), burstStarts.end());
  auto burstOf = [&](size_t number) { return std::distance(starts.begin(), starts.upper_bound(number)); };
  std::set<std::ptrdiff_t> touched;
  size_t rereads = 0;
  for (size_t i = 1; i < record.size(); ++i) {
    if (record[i] > record[i - 1]) continue;
    if (record[i] == record[i - 1]) {
      size_t next = i;
      while (next < record.size() && record[next] == record[i]) ++next;
      if (next == record.size() || starts.count(record[next]) != 0) {
        ++rereads;
        i = next - 1;
        continue;
      }
    }
    if (starts.count(record[i]) == 0) {
      std::string around;
      for (size_t k = i < 4 ? 0 : i - 4; k < std::min(record.size(), i + 4); ++k) around += " " + std::to_string(record[k]);
      return "message " + std::to_string(record[i]) + " recorded after " + std::to_string(record[i - 1]) + " (" +
             around.substr(1) + ")";
    }
    ++rereads;
  }
  const std::set<size_t> recorded(record.begin(), record.end());
  size_t stretches = 0;
  for (size_t i = 0; i < due.size(); ++i) {
    if (recorded.count(due[i]) != 0) continue;
    size_t last = i;
    while (last + 1 < due.size() && due[last + 1] == due[last] + 1 && recorded.count(due[last + 1]) == 0) ++last;
    const std::string stretch = "messages " + std::to_string(due[i]) + " to " + std::to_string(due[last]);
    if (due[last] + 1 != sent && starts.count(due[last] + 1) == 0) return stretch + " missing, up to no burst's end";
    for (size_t k = i; k <= last; ++k) touched.insert(burstOf(due[k]));
    ++stretches;
    i = last;
  }
  if (rereads + stretches == 0) return "";
  const std::string counts = std::to_string(stretches) + " stretches missing, " + std::to_string(rereads) +
                             " bursts read again, " + std::to_string(touched.size()) + " bursts missing messages, " +
                             std::to_string(lateness.cyclesBegunEarly) + " cycles begun early";
  if (!late) return counts + ", though the server reported neither the reader nor the sender late";
  if (std::max(touched.size(), rereads) > lateness.cyclesBegunEarly) return counts + ": more than late reads explain";
  return "";
}

}  // namespace lvtest
