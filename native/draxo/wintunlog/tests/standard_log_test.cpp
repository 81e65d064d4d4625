#include "native/draxo/wintunlog/adapter_logger.h"
#include "native/draxo/wintunlog/install.h"
#include "native/draxo/wintunlog/standard_log.h"

#include "lib/log/log.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/wintunlog/tests/recording_writer.h"
#include "platform/wintun/failure.h"
#include "platform/wintun/memory_adapter_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace korvel::core::wintunlog {
namespace {

using namespace std::chrono_literals;
using testing::RecordingWriter;

// 2026-12-17T08:05:07Z.
time::WallTime december17() { return time::WallTime(std::chrono::seconds(1797494707)); }
time::UtcOffsetAt plusOneHour() {
  return [](time::WallTime) { return std::chrono::seconds(3600); };
}

TEST(StandardLog, EachLineBeginsWithLocalDateAndTime) {
  time::VirtualClock clock(december17());
  auto out = std::make_shared<RecordingWriter>();
  StandardLog standard(out, clock, plusOneHour());
  standard.write(log::Line{log::Level::Info, "Draxo", "battery saver on"});
  standard.write(log::Line{log::Level::Warning, "", "untagged"});
  EXPECT_EQ(out->taken(), (std::vector<std::string>{"2026/12/17 09:05:07 [Draxo] battery saver on\n",
                                                    "2026/12/17 09:05:07 untagged\n"}));
}

TEST(StandardLog, LinesLoggedThroughTheTaggedLogPassTheTee) {
  time::VirtualClock clock(december17());
  auto out = std::make_shared<RecordingWriter>();
  auto standard = std::make_shared<StandardLog>(out, clock, plusOneHour());
  auto tee = InstallOn(*standard);
  EXPECT_EQ(tee->next(), out);
  EXPECT_EQ(standard->Output(), tee);
  const auto previous = log::setSink(standard);
  const auto captured = tee->Capture([] {
    log::info("Draxo", "during the capture");
    return runtime::Error();
  });
  log::setSink(previous);
  // A line of the standard log carries its date and time header into the summary too.
  EXPECT_EQ(captured.summary, "2026/12/17 09:05:07 [Draxo] during the capture");
  EXPECT_EQ(out->taken(), (std::vector<std::string>{"2026/12/17 09:05:07 [Draxo] during the capture\n"}));
}

TEST(AdapterLogger, DriverMessagesBecomeOneCapturedLineEachThroughTheTee) {
  time::VirtualClock clock(december17());
  auto out = std::make_shared<RecordingWriter>();
  auto standard = std::make_shared<StandardLog>(out, clock, plusOneHour());
  auto tee = InstallOn(*standard);
  platform::wintun::MemoryAdapterLibrary library;
  library.setLogger(AdapterLogger(standard));
  std::vector<std::string> lines;
  for (int i = 1; i <= 8; ++i) lines.push_back("driver says " + std::to_string(i));
  library.failNext(platform::wintun::MemoryAdapterLibrary::Operation::create,
                   platform::wintun::installationMutexBusy(), lines);

  std::shared_ptr<platform::wintun::Adapter> adapter;
  const auto captured = tee->Capture([&]() -> runtime::Error {
    auto made = library.createAdapter(platform::wintun::kDefaultAdapterName, platform::wintun::kTunnelType,
                                      std::nullopt);
    if (!made) return made.error();
    adapter = *made;
    return {};
  });
  EXPECT_EQ(captured.summary,
            "driver says 3; driver says 4; driver says 5; driver says 6; driver says 7; driver says 8");
  EXPECT_TRUE(platform::wintun::isFailure(captured.error, platform::wintun::FailureCode::waitTimeout));
  // Forwarded as the messages themselves, each on a line of its own, without a header.
  const auto written = out->taken();
  ASSERT_EQ(written.size(), 8u);
  EXPECT_EQ(written.front(), "driver says 1\n");
}

TEST(AdapterLogger, CaptureWithoutDriverOutputAnswersEmptySummary) {
  time::VirtualClock clock(december17());
  auto standard = std::make_shared<StandardLog>(std::make_shared<RecordingWriter>(), clock, plusOneHour());
  auto tee = InstallOn(*standard);
  platform::wintun::MemoryAdapterLibrary library;
  library.setLogger(AdapterLogger(standard));
  const auto captured = tee->Capture([&]() -> runtime::Error {
    auto made = library.createAdapter("plain", platform::wintun::kTunnelType, std::nullopt);
    return made ? runtime::Error() : made.error();
  });
  EXPECT_EQ(captured.summary, "");
  EXPECT_TRUE(captured.error.ok());
}

TEST(AdapterLogger, WithoutATimestampOutputMessagesAreStandardLogLines) {
  time::VirtualClock clock(december17());
  auto out = std::make_shared<RecordingWriter>();
  auto standard = std::make_shared<StandardLog>(out, clock, plusOneHour());
  platform::wintun::MemoryAdapterLibrary library;
  library.setLogger(AdapterLogger(standard));
  library.failNext(platform::wintun::MemoryAdapterLibrary::Operation::open,
                   platform::wintun::failure(platform::wintun::FailureCode::accessDenied), {"no access"});
  (void)library.openAdapter("x");
  EXPECT_EQ(out->taken(), (std::vector<std::string>{"2026/12/17 09:05:07 no access\n"}));
}

TEST(Install, MakesOneProcessTeeInFrontOfStandardError) {
  const auto previous = log::currentSink();
  auto tee = Install();
  ASSERT_NE(tee, nullptr);
  EXPECT_EQ(Install(), tee);
  EXPECT_EQ(ProcessStandardLog()->Output(), tee);
  EXPECT_EQ(log::currentSink(), ProcessStandardLog());
  EXPECT_NE(tee->next(), nullptr);

  ::testing::internal::CaptureStderr();
  const auto captured = tee->Capture([] {
    log::warning("Draxo", "seen by the tee");
    return runtime::Error();
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(captured.summary.ends_with(" [Draxo] seen by the tee")) << captured.summary;
  EXPECT_TRUE(err.ends_with(" [Draxo] seen by the tee\n")) << err;
  // "YYYY/MM/DD HH:MM:SS " before the line.
  ASSERT_GE(err.size(), 20u);
  EXPECT_EQ(err[4], '/');
  EXPECT_EQ(err[7], '/');
  EXPECT_EQ(err[13], ':');
  log::setSink(previous);
}

}  // namespace
}  // namespace korvel::core::wintunlog
