#pragma once

// FakeReconnectHoldChannel: the runner's "app.korvelvpn/reconnect_hold" in tests. It keeps
// the runner's deadline rule on the executor's clock (monotonic time; virtual under a
// VirtualExecutor): an arm holds for its "timeoutMs" (75 s when absent or not above 0,
// else clamped to 5..120 s), but never beyond 150 s after the first arm of its series; a
// later arm with any token replaces the hold and continues the series; an arm at or past
// the ceiling releases the hold and is refused; the hold ends by itself at its deadline.
// "release" with a token ends only the hold armed with that token, without one any hold;
// every release ends the series.
//
//   FakeReconnectHoldChannel hold(*runnerEnd);
//   ... the app arms with token 3 at t0 ...
//   EXPECT_EQ(hold.deadline(), t0 + 75s);
//   executor.advance(75s);
//   EXPECT_FALSE(hold.armed());
//   EXPECT_EQ(hold.releases().back().reason, "deadline");
//   hold.failArmsAt = "engine open";   // the next arms fail in the filtering platform

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::testing::fakes {

class FakeReconnectHoldChannel final : public ScriptedChannel {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/reconnect_hold";
  static constexpr time::Duration kDefaultHold = std::chrono::seconds(75);
  static constexpr time::Duration kShortestHold = std::chrono::seconds(5);
  static constexpr time::Duration kLongestHold = std::chrono::seconds(120);
  static constexpr time::Duration kSeriesCeiling = std::chrono::seconds(150);
  static constexpr std::size_t kMaxNodes = 32;

  struct Release {
    std::string reason;  // "released by the app", "deadline", "arm failed", "ceiling reached", "shutdown"
    time::MonoTime at{};
    std::int64_t token = 0;
  };

  explicit FakeReconnectHoldChannel(toolkit::channels::BinaryMessenger& runnerEnd);
  ~FakeReconnectHoldChannel() override;

  bool armed() const { return _armed; }
  // Of the hold in force; none when nothing is armed.
  std::optional<std::int64_t> token() const;
  std::optional<time::MonoTime> deadline() const;
  std::optional<time::MonoTime> seriesStart() const;
  const std::vector<std::string>& nodes() const { return _nodes; }
  bool allowDns() const { return _allowDns; }
  // Every release that ended a hold in force, in order.
  const std::vector<Release>& releases() const { return _releases; }

  // The hold the window's destruction ends ("shutdown").
  void shutdown();

  // When set, arms fail at this filtering step (the runner's refusal names it, e.g.
  // "engine open", "nodes"): the arm answers false and releases a hold armed with the same
  // token, or one armed without a known token.
  std::optional<std::string> failArmsAt;
  // The refusals of failed arms, as the runner writes them to the debugger output.
  std::vector<std::string> refusals;

  // The node addresses the runner takes from an arm's "nodes": text entries trimmed of
  // blanks, brackets around IPv6 dropped, 1 to 64 characters, IPv4 or IPv6 literals other
  // than the all-zero ones, each once, at most 32; anything else skipped.
  static std::vector<std::string> parseNodes(const toolkit::channels::EncodableValue* nodes);

 protected:
  Body arrive(const RecordedCall& call, const toolkit::channels::MethodResult& result) override;

 private:
  void arm(std::int64_t token, std::int64_t timeoutMs, std::vector<std::string> nodes, bool allowDns,
           const toolkit::channels::MethodResult& result);
  // Ends the hold unless a token is given, one is known and they differ.
  void releaseUnlessOtherToken(const std::string& reason, std::optional<std::int64_t> token);
  void releaseHold(const std::string& reason);
  void onDeadline();

  bool _armed = false;
  bool _seriesStarted = false;
  time::MonoTime _seriesStart{};
  time::MonoTime _deadline{};
  bool _tokenKnown = false;
  std::int64_t _token = 0;
  std::vector<std::string> _nodes;
  bool _allowDns = false;
  std::optional<toolkit::async::Executor::TimerId> _timer;
  std::vector<Release> _releases;
};

}  // namespace korvel::testing::fakes
