#include "native/draxo/journal/journal.h"
#include "native/draxo/journal/process_journal.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace korvel::core::journal {
namespace {

using namespace std::chrono_literals;

// 2026-12-17T08:05:07Z; at +01:00 the journal reads 12-17 09:05:07.
time::WallTime december17() { return time::WallTime(std::chrono::seconds(1797494707)); }

time::UtcOffsetAt fixedOffset(std::chrono::seconds offset) {
  return [offset](time::WallTime) { return offset; };
}

TEST(Journal, EntryIsLocalMonthDayAndTimeThenTheText) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(1h));
  journal.Record("carrier ready, protocol DRAXO/1");
  EXPECT_EQ(journal.Text(), "12-17 09:05:07 carrier ready, protocol DRAXO/1");
}

TEST(Journal, LocalOffsetCanMoveTheDate) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(-9h));
  journal.Record("x");
  EXPECT_EQ(journal.Text(), "12-16 23:05:07 x");
}

TEST(Journal, EmptyJournalAnswersTheEmptyText) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(0s));
  EXPECT_EQ(journal.Text(), "");
}

TEST(Journal, EntriesAreJoinedWithoutTrailingLineBreak) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(0s));
  journal.Record("one");
  EXPECT_EQ(journal.Text(), "12-17 08:05:07 one");
  clock.advance(2s);
  journal.Record("two");
  EXPECT_EQ(journal.Text(), "12-17 08:05:07 one\n12-17 08:05:09 two");
}

TEST(Journal, AfterOneRecordPastTheBoundTheOldestIsGone) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(0s));
  for (int i = 1; i <= 401; ++i) journal.Record("record " + std::to_string(i));
  const auto lines = journal.Lines();
  ASSERT_EQ(lines.size(), 400u);
  EXPECT_EQ(lines.front(), "12-17 08:05:07 record 2");
  EXPECT_EQ(lines.back(), "12-17 08:05:07 record 401");
}

TEST(Journal, InvalidUtf8IsReplacedAndLineBreaksStay) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(0s));
  journal.Record(std::string("bad \xFF\xC3 end\nnext", 15));
  EXPECT_EQ(journal.Text(), "12-17 08:05:07 bad \xEF\xBF\xBD\xEF\xBF\xBD end\nnext");
}

TEST(Journal, ClearEmptiesAndRecordingGoesOn) {
  time::VirtualClock clock(december17());
  Journal journal(400, clock, fixedOffset(0s));
  journal.Record("a");
  journal.Record("b");
  journal.Clear();
  EXPECT_EQ(journal.Text(), "");
  journal.Record("c");
  EXPECT_EQ(journal.Text(), "12-17 08:05:07 c");
}

TEST(Journal, ClearWhileAnotherTaskRecordsLeavesNothingOrOnlyTheNewEntry) {
  time::VirtualClock clock(december17());
  for (int round = 0; round < 200; ++round) {
    Journal journal(400, clock, fixedOffset(0s));
    for (int i = 0; i < 10; ++i) journal.Record("old");
    std::atomic<bool> go{false};
    std::thread recorder([&] {
      while (!go.load()) {
      }
      journal.Record("new");
    });
    go.store(true);
    journal.Clear();
    recorder.join();
    const auto lines = journal.Lines();
    // The new entry came after the clear (it stays alone) or before it (nothing is left).
    ASSERT_LE(lines.size(), 1u);
    if (lines.size() == 1) {
      EXPECT_EQ(lines[0], "12-17 08:05:07 new");
    }
  }
}

TEST(ProcessJournal, IsOneJournalOfFourHundredEntries) {
  Journal& journal = ProcessJournal();
  EXPECT_EQ(&journal, &ProcessJournal());
  EXPECT_EQ(journal.max(), 400u);
  journal.Clear();
  journal.Record("hello");
  const std::string text = journal.Text();
  // "MM-DD HH:MM:SS hello"
  ASSERT_EQ(text.size(), 20u) << text;
  EXPECT_EQ(text.substr(14), " hello");
  EXPECT_EQ(text[2], '-');
  EXPECT_EQ(text[5], ' ');
  EXPECT_EQ(text[8], ':');
  EXPECT_EQ(text[11], ':');
  journal.Clear();
}

}  // namespace
}  // namespace korvel::core::journal
