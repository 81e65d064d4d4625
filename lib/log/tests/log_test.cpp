/*
 * Checks the log through its public functions: text form, level names, sink replacement and
 * threshold, mostly by putting a ScopedLogCapture in place and comparing what it collected. Sink
 * and threshold are process-wide, so a test that changes them puts back what it found, by hand or
 * through the capture's scope. The tests that log from other threads join them before counting, so
 * the totals are final.
 */
#include "lib/log/log.h"

#include "lib/log/capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvel::log {
namespace {

TEST(LogLine, FormatsTagAndText) {
  EXPECT_EQ((Line{Level::Info, "STARTUP", "step skipped: timeout"}.formatted()),
            "[STARTUP] step skipped: timeout");
  // Only an empty tag changes the form: with an empty text the brackets and the trailing space
  // stay.
  EXPECT_EQ((Line{Level::Debug, "KorvelTrace", ""}.formatted()), "[KorvelTrace] ");
  EXPECT_EQ((Line{Level::Warning, "", "untagged line"}.formatted()), "untagged line");
}

TEST(LogLevel, IsNamedAsItIsWritten) {
  for (const Level level : {Level::Debug, Level::Info, Level::Warning, Level::Error}) {
    EXPECT_EQ(levelNamed(levelName(level)), level) << levelName(level);
  }
  // The match is exact in case and spacing. "unknown" is what levelName gives for a value outside
  // the enum, and it must not read back as a level.
  for (const char* other : {"", "DEBUG", "Info", "warn", " info", "unknown", "trace"}) {
    EXPECT_EQ(levelNamed(other), std::nullopt) << other;
  }
}

TEST(LogCapture, SeesLinesWithLevelTagAndText) {
  ScopedLogCapture capture;
  info("cli", "the native pipe server refused to start");
  warning("tray", "hide: StateError");
  debug("KorvelTrace", "dial in 412ms");
  error("", "CliControlSettings.isEnabled error: x");

  EXPECT_EQ(capture.lines(),
            (std::vector<Line>{{Level::Info, "cli", "the native pipe server refused to start"},
                               {Level::Warning, "tray", "hide: StateError"},
                               {Level::Debug, "KorvelTrace", "dial in 412ms"},
                               {Level::Error, "", "CliControlSettings.isEnabled error: x"}}));
  EXPECT_TRUE(capture.contains("[tray] hide: StateError"));
  // contains() compares the whole formatted line, so a mere beginning of one fails where
  // containsFragment() accepts it.
  EXPECT_FALSE(capture.contains("[tray] hide:"));
  EXPECT_TRUE(capture.containsFragment("[tray] hide:"));
  EXPECT_EQ(capture.count("tray"), 1u);
  EXPECT_EQ(capture.count("TRAY"), 0u);
  EXPECT_EQ(capture.withTag("KorvelTrace").front().text, "dial in 412ms");

  capture.clear();
  EXPECT_TRUE(capture.lines().empty());
}

TEST(LogCapture, NestedCapturesRestoreWhatTheyFound) {
  const auto original = currentSink();
  {
    ScopedLogCapture outer;
    info("A", "one");
    {
      ScopedLogCapture inner;
      info("B", "two");
      EXPECT_EQ(inner.formatted(), std::vector<std::string>{"[B] two"});
    }
    // This line reaches outer only if the end of inner's scope reinstalled outer's sink rather
    // than the default one.
    info("A", "three");
    EXPECT_EQ(outer.formatted(), (std::vector<std::string>{"[A] one", "[A] three"}));
  }
  EXPECT_EQ(currentSink(), original);
}

TEST(LogSink, NullInstallsTheDefaultSink) {
  const auto original = currentSink();
  setSink(nullptr);
  EXPECT_NE(currentSink(), nullptr);
  // Each null install makes a new StderrSink, so the pointer differs even if the original was a
  // default sink too; holding `original` keeps its address from being reused.
  EXPECT_NE(currentSink(), original);
  setSink(original);
}

TEST(LogThreshold, DropsLowerLevelsWithoutBuildingTheirText) {
  ScopedLogCapture capture;
  const Level saved = threshold();
  setThreshold(Level::Warning);
  int built = 0;
  // A callable picks the template overload, which asks enabled() first: Debug (0) is below Warning
  // (2), so the lambda never runs and `built` stays 0.
  write(Level::Debug, "X", [&] {
    ++built;
    return std::string("costly");
  });
  info("X", "dropped");
  write(Level::Error, "X", [&] {
    ++built;
    return std::string("kept");
  });
  setThreshold(saved);

  EXPECT_EQ(built, 1);
  EXPECT_EQ(capture.formatted(), std::vector<std::string>{"[X] kept"});
}

TEST(LogCapture, KeepsEveryLineFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 500;
  ScopedLogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i) {
        info("T" + std::to_string(t), std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
  // Tags T0 to T7 with texts 0 to 499 give 4000 different lines, so a set as large as the list
  // proves that none arrived twice.
  std::set<std::string> distinct;
  for (const auto& line : lines) distinct.insert(line.formatted());
  EXPECT_EQ(distinct.size(), lines.size());
  // Each thread's lines arrive in the order it wrote them.
  for (int t = 0; t < kThreads; ++t) {
    const auto mine = capture.withTag("T" + std::to_string(t));
    // Must stop the test on a mismatch, since the loop below indexes `mine` up to kLinesEach.
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(kLinesEach));
    for (int i = 0; i < kLinesEach; ++i) EXPECT_EQ(mine[i].text, std::to_string(i));
  }
}

// A line goes to exactly one sink even while sinks are swapped under a logging thread.
TEST(LogSink, SwappingSinksWhileThreadsLogLosesNoLine) {
  ScopedLogCapture outer;
  std::thread writer([] {
    for (int i = 0; i < 2000; ++i) info("W", std::to_string(i));
  });
  // Keeps each swapped-in sink alive so its lines can be counted after the writer ends.
  std::vector<std::shared_ptr<CapturingSink>> swapped;
  for (int round = 0; round < 50; ++round) {
    swapped.push_back(std::make_shared<CapturingSink>());
    const auto previous = setSink(swapped.back());
    std::this_thread::yield();
    setSink(previous);
  }
  writer.join();
  // How the lines split between the sinks depends on timing; only the sum is fixed.
  std::size_t total = outer.count("W");
  for (const auto& sink : swapped) total += sink->lines().size();
  EXPECT_EQ(total, 2000u);
}

}  // namespace
}  // namespace korvel::log
