// The journal's files: torn tails repaired at the next append, cursors that do not parse or
// point past the end, damaged lines given as damaged instead of failing the read, compaction
// only when fully delivered, the trim under the hard maximum, queue names and file modes.

#include "app/services/analytics/diagnostic_event_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;
using toolkit::async::Task;
namespace fs = std::filesystem;

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

class DiagnosticEventJournalTest : public testing::AppLoopTest {
 protected:
  DiagnosticEventJournalTest() {
    DiagnosticEventJournal::setSupportFolder([this] { return files.support; });
    journal = await(DiagnosticEventJournal::open().future());
  }
  ~DiagnosticEventJournalTest() override { DiagnosticEventJournal::setSupportFolder({}); }

  template <class T>
  T run(Task<T> task) {
    return await(task.future());
  }
  void run(Task<> task) { settle(task.future()).value(); }
  std::exception_ptr failure(Task<> task) { return settle(task.future()).error(); }

  std::vector<std::string> lines(const std::vector<JournalEvent>& events) {
    std::vector<std::string> out;
    for (const JournalEvent& e : events) out.push_back(e.damaged ? "<damaged>" : e.line);
    return out;
  }

  testing::JournalFolder files;
  DiagnosticEventJournal journal;
};

TEST_F(DiagnosticEventJournalTest, OpenMakesTheFolderInTheSupportFolder) {
  EXPECT_EQ(journal.folder(), files.folder);
  EXPECT_TRUE(fs::is_directory(files.folder));
}

TEST_F(DiagnosticEventJournalTest, AppendRepairsWhatAnInterruptedWriteLeft) {
  const std::string kept = R"({"name":"a"})";
  struct Case {
    std::string before;
    std::string keptPrefix;          // what stays of `before`
    std::optional<std::size_t> discarded;  // a loss line with these bytes, or none
  };
  const std::string longFragment(DiagnosticEventJournal::kRepairWindowBytes + 10, 'x');
  const std::vector<Case> cases = {
      {"", "", std::nullopt},
      {kept + "\n", kept + "\n", std::nullopt},
      {kept, kept + "\n", std::nullopt},  // a whole object missing only its LF
      {kept + "\n" + R"({"name":"b","pr)", kept + "\n", 15},
      {R"({"na)", "", 4},
      {kept + "\n" + "\xff\xfe{}", kept + "\n", 4},  // not UTF-8
      {kept + "\n\n", kept + "\n\n", std::nullopt},
      // Longer than the repair window: its start stays as a line of its own, read as damaged.
      {kept + "\n" + longFragment, kept + "\n" + longFragment.substr(0, 10) + "\n",
       DiagnosticEventJournal::kRepairWindowBytes},
  };
  for (const Case& c : cases) {
    files.write("q.jsonl", c.before);
    run(journal.append("q", R"({"name":"new"})"));
    const std::string after = files.read("q.jsonl");
    ASSERT_EQ(after.substr(0, c.keptPrefix.size()), c.keptPrefix) << c.before.substr(0, 40);
    std::string rest = after.substr(c.keptPrefix.size());
    if (c.discarded) {
      const std::size_t lf = rest.find('\n');
      ASSERT_NE(lf, std::string::npos);
      const std::optional<Json> loss = json::readBounded(rest.substr(0, lf), 4096);
      ASSERT_TRUE(loss.has_value()) << rest.substr(0, lf);
      EXPECT_EQ((*loss)["name"], "diagnostic_storage_failed");
      EXPECT_EQ((*loss)["props"]["reason"], "interrupted_append_recovered");
      EXPECT_EQ((*loss)["props"]["discarded_bytes"], *c.discarded);
      EXPECT_EQ((*loss)["props"]["occurrence_count"], 1);
      EXPECT_EQ((*loss)["props"]["ok"], false);
      EXPECT_EQ((*loss)["event_id"].get<std::string>().size(), 36u);
      rest = rest.substr(lf + 1);
    }
    EXPECT_EQ(rest, "{\"name\":\"new\"}\n") << c.before.substr(0, 40);
  }
}

TEST_F(DiagnosticEventJournalTest, AppendRefusesWhatIsNotOneJsonLineBeforeTouchingAnything) {
  fs::remove_all(files.folder);
  for (const std::string bad : {"{", "not json", "{}\n{}", ""}) {
    EXPECT_NE(failure(journal.append("q", bad)), nullptr) << bad;
  }
  EXPECT_FALSE(fs::exists(files.folder)) << "nothing was made";
  run(journal.append("q", "{}"));
  EXPECT_TRUE(files.exists("q.jsonl")) << "the folder is made again";
}

TEST_F(DiagnosticEventJournalTest, QueueNamesOutsideTheAlphabetFailBeforeAnyFile) {
  for (const std::string bad : {"", "a/b", "a b", "a.b", "../x", "a\n"}) {
    const std::exception_ptr e = failure(journal.append(bad, "{}"));
    ASSERT_NE(e, nullptr) << bad;
    try {
      std::rethrow_exception(e);
    } catch (const std::invalid_argument& refused) {
      EXPECT_STREQ(refused.what(), "Invalid diagnostic queue");
    } catch (...) {
      ADD_FAILURE() << "another failure for " << bad;
    }
    EXPECT_NE(failure(journal.acknowledge(bad, 0)), nullptr) << bad;
  }
  EXPECT_TRUE(fs::is_empty(files.folder));
  for (const std::string good : {"anonymous", "account_1234", "A-b_9"}) {
    EXPECT_EQ(failure(journal.append(good, "{}")), nullptr) << good;
  }
}

TEST_F(DiagnosticEventJournalTest, PeekReadsCompleteLinesFromTheCursor) {
  const std::string a = R"({"n":1})";
  const std::string b = R"({"n":2})";
  const std::string big(DiagnosticEventJournal::kMaxLineBytes + 1, 'z');
  struct Case {
    const char* what;
    std::string file;
    std::optional<std::string> cursor;
    std::size_t limit;
    std::vector<std::string> lines;
    std::vector<std::uint64_t> ends;
  };
  const std::vector<Case> cases = {
      {"from the start", a + "\n" + b + "\n", std::nullopt, 50, {a, b}, {8, 16}},
      {"from the cursor", a + "\n" + b + "\n", "8", 50, {b}, {16}},
      {"a cursor of letters counts as 0", a + "\n" + b + "\n", "abc", 50, {a, b}, {8, 16}},
      {"a cursor with a sign counts as 0", a + "\n" + b + "\n", "-8", 50, {a, b}, {8, 16}},
      {"a cursor past the end counts as 0", a + "\n" + b + "\n", "999", 50, {a, b}, {8, 16}},
      {"an empty line is skipped but counted", a + "\n\n" + b + "\n", std::nullopt, 50, {a, b}, {8, 17}},
      {"a torn tail is never given", a + "\n" + "{\"n\":", std::nullopt, 50, {a}, {8}},
      {"the limit", a + "\n" + b + "\n", std::nullopt, 1, {a}, {8}},
      {"a line that is not UTF-8", a + "\n\xc3\x28\n" + b + "\n", std::nullopt, 50, {a, "<damaged>", b}, {8, 11, 19}},
      {"a line too long to read", big + "\n" + a + "\n", std::nullopt, 50, {"<damaged>", a},
       {big.size() + 1, big.size() + 9}},
  };
  for (const Case& c : cases) {
    files.write("q.jsonl", c.file);
    if (c.cursor) {
      files.write("q.cursor", *c.cursor);
    } else {
      fs::remove(files.file("q.cursor"));
    }
    const std::vector<JournalEvent> events = run(journal.peek("q", c.limit));
    EXPECT_EQ(lines(events), c.lines) << c.what;
    std::vector<std::uint64_t> ends;
    for (const JournalEvent& e : events) ends.push_back(e.endOffset);
    EXPECT_EQ(ends, c.ends) << c.what;
    const std::uint64_t cursor = c.cursor && *c.cursor == "8" ? 8 : 0;
    EXPECT_EQ(run(journal.pendingBytes("q")), c.file.size() - cursor) << c.what;
  }
  EXPECT_TRUE(run(journal.peek("absent")).empty());
  EXPECT_EQ(run(journal.pendingBytes("absent")), 0u);
}

TEST_F(DiagnosticEventJournalTest, AcknowledgeAndCompactOnlyWhenEverythingIsDelivered) {
  run(journal.append("q", R"({"n":1})"));
  run(journal.append("q", R"({"n":2})"));
  run(journal.compactIfDrained("q"));
  EXPECT_TRUE(files.exists("q.jsonl")) << "no cursor file: nothing is compacted";

  std::vector<JournalEvent> events = run(journal.peek("q"));
  ASSERT_EQ(events.size(), 2u);
  run(journal.acknowledge("q", events[0].endOffset));
  EXPECT_EQ(files.read("q.cursor"), "8");
  EXPECT_EQ(files.mode("q.cursor"), kOwnerOnly);
  EXPECT_FALSE(files.exists("q.cursor.tmp"));
  EXPECT_EQ(run(journal.pendingBytes("q")), 8u);
  run(journal.compactIfDrained("q"));
  EXPECT_TRUE(files.exists("q.jsonl")) << "one line is still pending";

  files.write("q.jsonl", files.read("q.jsonl") + "{\"n\":");  // a torn tail after both
  run(journal.acknowledge("q", events[1].endOffset));
  EXPECT_EQ(run(journal.peek("q", 1)).size(), 0u);
  run(journal.compactIfDrained("q"));
  EXPECT_TRUE(files.exists("q.jsonl")) << "the cursor is short of the torn tail";

  files.write("q.jsonl", files.read("q.jsonl").substr(0, 16));
  run(journal.compactIfDrained("q"));
  EXPECT_FALSE(files.exists("q.jsonl"));
  EXPECT_FALSE(files.exists("q.cursor"));
  run(journal.append("q", R"({"n":3})"));
  EXPECT_EQ(run(journal.peek("q")).front().endOffset, 8u) << "a new file from offset 0";
}

TEST_F(DiagnosticEventJournalTest, FilesAreMadeForTheOwnerOnly) {
  run(journal.append("q", "{}"));
  run(journal.acknowledge("q", 3));
  EXPECT_EQ(files.mode("q.jsonl"), kOwnerOnly);
  EXPECT_EQ(files.mode("q.cursor"), kOwnerOnly);
  EXPECT_EQ(run(journal.queues()), std::vector<std::string>{"q"});
}

// A queue of `count` lines of about `size` bytes of the given names, in turn.
std::string queueOf(std::size_t count, std::size_t size, const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = R"({"name":")" + names[i % names.size()] + R"(","i":)" + std::to_string(i) + R"(,"pad":")";
    line += std::string(size > line.size() + 3 ? size - line.size() - 3 : 0, 'p');
    line += "\"}\n";
    out += line;
  }
  return out;
}

TEST_F(DiagnosticEventJournalTest, TrimDropsTheOldestUnprotectedLinesDownToTheTarget) {
  const auto keep = [](std::string_view name) { return name == "key"; };
  constexpr std::size_t kLine = 4096;
  const std::uint64_t target = DiagnosticEventJournal::kTrimTargetBytes;

  // Exactly at the target: nothing to do.
  std::string exact = queueOf(target / kLine, kLine, {"limited"});
  ASSERT_EQ(exact.size(), target);
  files.write("q.jsonl", exact);
  JournalTrim none = run(journal.trimOldest("q", keep));
  EXPECT_EQ(none.count, 0u);
  EXPECT_FALSE(files.exists("q.jsonl.trim"));

  // Only protected lines pending: nothing to drop.
  files.write("q.jsonl", queueOf(target / kLine + 100, kLine, {"key"}));
  none = run(journal.trimOldest("q", keep));
  EXPECT_EQ(none.count, 0u);
  EXPECT_FALSE(files.exists("q.jsonl.trim"));

  // A delivered prefix, a line that is no JSON, then limited and key lines in turn.
  const std::string delivered = queueOf(10, kLine, {"limited"});
  const std::string body = "garbage line\n" + queueOf(2 * (target / kLine) / 3 * 2, kLine, {"limited", "key"});
  files.write("q.jsonl", delivered + body);
  files.write("q.cursor", std::to_string(delivered.size()));
  ASSERT_GT(body.size(), target);
  const JournalTrim trimmed = run(journal.trimOldest("q", keep));
  EXPECT_GT(trimmed.count, 0u);
  EXPECT_EQ(files.read("q.cursor"), "0");
  EXPECT_FALSE(files.exists("q.jsonl.trim"));
  EXPECT_EQ(files.mode("q.jsonl"), kOwnerOnly);
  const std::string after = files.read("q.jsonl");
  EXPECT_LE(after.size(), target);
  EXPECT_EQ(after.size() + trimmed.bytes, body.size()) << "the bytes reported are the bytes removed";
  EXPECT_EQ(after.find("garbage"), std::string::npos) << "the line that is no JSON went first";
  // Every key line survived, in order; the limited lines that are left are the newest.
  std::size_t keys = 0;
  std::int64_t lastIndex = -1;
  std::int64_t firstLimited = -1;
  std::size_t start = 0;
  while (start < after.size()) {
    const std::size_t lf = after.find('\n', start);
    const std::optional<Json> line = json::readBounded(after.substr(start, lf - start), kLine * 2);
    ASSERT_TRUE(line.has_value());
    const std::int64_t index = (*line)["i"].get<std::int64_t>();
    EXPECT_GT(index, lastIndex);
    lastIndex = index;
    if ((*line)["name"] == "key") {
      ++keys;
    } else if (firstLimited < 0) {
      firstLimited = index;
    }
    start = lf + 1;
  }
  EXPECT_EQ(keys, 2 * (target / kLine) / 3);
  EXPECT_GT(firstLimited, 0) << "the oldest limited lines were dropped";
}

}  // namespace
}  // namespace korvel::app
