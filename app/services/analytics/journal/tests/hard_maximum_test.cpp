// The hard maximum: a queue past 48 MiB pending loses its oldest rate-limited lines down to
// 32 MiB and gets one "queue_trimmed_oldest" report; a queue of key events only is left as
// it is.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/telemetry_caps.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

constexpr std::size_t kLine = 8192;

// About `bytes` of lines of `name`, each kLine long, ending in LF.
void fill(const std::filesystem::path& file, std::uint64_t bytes, const std::string& name) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  std::string line = R"({"event_id":"x","name":")" + name + R"(","pad":")";
  line += std::string(kLine - line.size() - 3, 'p') + "\"}\n";
  for (std::uint64_t written = 0; written < bytes; written += line.size()) out << line;
}

class HardMaximumTest : public testing::AppLoopTest {
 protected:
  HardMaximumTest() {
    std::filesystem::create_directories(files.folder);
    AnalyticsQueueWriter::resetForTesting();
  }
  ~HardMaximumTest() override { AnalyticsQueueWriter::resetForTesting(); }

  std::uint64_t pending(const std::string& queue) { return await(journal.pendingBytes(queue).future()); }

  testing::JournalFolder files;
  DiagnosticEventJournal journal{files.folder};
};

TEST_F(HardMaximumTest, AQueuePastTheHardMaximumIsTrimmedAndReported) {
  fill(journal.eventFile("q"), 1024 * 1024, "connected");
  fill(journal.eventFile("q"), 48ull * 1024 * 1024, "api_request_finished");
  settle(AnalyticsQueueWriter::trimIfOverHardMax(journal, "q").future()).value();
  const std::uint64_t left = pending("q");
  EXPECT_LE(left, DiagnosticEventJournal::kTrimTargetBytes + 4096);
  const std::vector<JournalEvent> first = await(journal.peek("q", 1).future());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].line.find("\"connected\""), std::string::npos) << "the key events stay, first";

  // The report is the last line.
  std::ifstream in(journal.eventFile("q"), std::ios::binary);
  std::string line;
  std::string last;
  while (std::getline(in, line)) last = line;
  const std::optional<json::Json> report = json::readBounded(last, 1 << 16);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)["name"], "diagnostic_storage_failed");
  EXPECT_EQ((*report)["props"]["reason"], "queue_trimmed_oldest");
  EXPECT_GT((*report)["props"]["occurrence_count"].get<std::int64_t>(), 0);
  EXPECT_EQ((*report)["props"]["discarded_bytes"].get<std::int64_t>(),
            (*report)["props"]["occurrence_count"].get<std::int64_t>() * static_cast<std::int64_t>(kLine));
}

TEST_F(HardMaximumTest, KeyEventsAndQueuesBelowTheMaximumAreLeftAlone) {
  fill(journal.eventFile("keys"), 49ull * 1024 * 1024, "connected");
  fill(journal.eventFile("small"), 47ull * 1024 * 1024, "api_request_finished");
  const std::uint64_t keys = pending("keys");
  const std::uint64_t small = pending("small");
  settle(AnalyticsQueueWriter::trimIfOverHardMax(journal, "keys").future()).value();
  settle(AnalyticsQueueWriter::trimIfOverHardMax(journal, "small").future()).value();
  EXPECT_EQ(pending("keys"), keys) << "no line to drop, no report";
  EXPECT_EQ(pending("small"), small);
}

}  // namespace
}  // namespace korvel::app
