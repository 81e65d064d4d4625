#include "testing/fakes/channels/fake_reconnect_hold_channel.h"

#include <algorithm>

#include "platform/toolkit/io/net/ip_address.h"
#include "testing/fakes/channels/call_arguments.h"

namespace korvel::testing::fakes {

namespace channels = toolkit::channels;
using toolkit::io::net::IpAddress;

FakeReconnectHoldChannel::FakeReconnectHoldChannel(channels::BinaryMessenger& runnerEnd)
    : ScriptedChannel(kChannel, runnerEnd) {}

FakeReconnectHoldChannel::~FakeReconnectHoldChannel() {
  if (_timer) executor().cancel(*_timer);
}

std::optional<std::int64_t> FakeReconnectHoldChannel::token() const {
  if (!_armed || !_tokenKnown) return std::nullopt;
  return _token;
}

std::optional<time::MonoTime> FakeReconnectHoldChannel::deadline() const {
  if (!_armed) return std::nullopt;
  return _deadline;
}

std::optional<time::MonoTime> FakeReconnectHoldChannel::seriesStart() const {
  if (!_seriesStarted) return std::nullopt;
  return _seriesStart;
}

void FakeReconnectHoldChannel::shutdown() { releaseUnlessOtherToken("shutdown", std::nullopt); }

std::vector<std::string> FakeReconnectHoldChannel::parseNodes(const channels::EncodableValue* nodes) {
  std::vector<std::string> out;
  const auto* list = nodes != nullptr ? nodes->getIf<channels::EncodableList>() : nullptr;
  if (list == nullptr) return out;
  std::vector<IpAddress> seen;
  for (const auto& entry : *list) {
    const auto* text = entry.getIf<std::string>();
    if (text == nullptr) continue;
    // Only the blank is stripped, not tabs.
    const std::size_t first = text->find_first_not_of(' ');
    std::string node =
        first == std::string::npos ? std::string() : text->substr(first, text->find_last_not_of(' ') - first + 1);
    if (node.size() > 2 && node.front() == '[' && node.back() == ']') node = node.substr(1, node.size() - 2);
    if (node.empty() || node.size() > 64) continue;
    const std::optional<IpAddress> address = IpAddress::parse(node);
    if (!address || *address == IpAddress() || *address == IpAddress::v6({})) continue;
    if (std::find(seen.begin(), seen.end(), *address) != seen.end()) continue;
    seen.push_back(*address);
    out.push_back(address->toString());
    if (out.size() == kMaxNodes) break;
  }
  return out;
}

ScriptedChannel::Body FakeReconnectHoldChannel::arrive(const RecordedCall& call, const channels::MethodResult& result) {
  if (call.method == "arm") {
    const std::optional<std::int64_t> token = integerArgument(call, "token");
    if (!token) {
      result.success(false);
      return {};
    }
    const std::int64_t timeoutMs = integerArgument(call, "timeoutMs").value_or(0);
    std::vector<std::string> nodes = parseNodes(call.argument("nodes"));
    const bool allowDns = boolArgument(call, "allowDns");
    return [this, t = *token, timeoutMs, nodes, allowDns](channels::MethodResult r) {
      arm(t, timeoutMs, nodes, allowDns, r);
    };
  }
  if (call.method == "release") {
    const std::optional<std::int64_t> token = integerArgument(call, "token");
    return [this, token](channels::MethodResult r) {
      releaseUnlessOtherToken("released by the app", token);
      r.success(true);
    };
  }
  result.notImplemented();
  return {};
}

void FakeReconnectHoldChannel::arm(std::int64_t token, std::int64_t timeoutMs, std::vector<std::string> nodes,
                                   bool allowDns, const channels::MethodResult& result) {
  if (failArmsAt) {
    refusals.push_back("KorvelVPN reconnect hold refused: " + *failArmsAt);
    releaseUnlessOtherToken("arm failed", token);
    result.success(false);
    return;
  }
  const time::MonoTime at = now();
  _token = token;
  _tokenKnown = true;
  if (!_seriesStarted) {
    _seriesStart = at;
    _seriesStarted = true;
  }
  time::Duration hold = kDefaultHold;
  if (timeoutMs > 0)
    hold = std::clamp<time::Duration>(std::chrono::milliseconds(timeoutMs), kShortestHold, kLongestHold);
  _deadline = std::min(_seriesStart + kSeriesCeiling, at + hold);
  _armed = true;
  _nodes = std::move(nodes);
  _allowDns = allowDns;
  if (_timer) executor().cancel(*_timer);
  _timer.reset();
  if (at >= _deadline) {
    releaseHold("ceiling reached");
    refusals.push_back("KorvelVPN reconnect hold refused: ceiling (1460)");
    result.success(false);
    return;
  }
  _timer = executor().postAfter(_deadline - at, [this] { onDeadline(); });
  result.success(true);
}

void FakeReconnectHoldChannel::releaseUnlessOtherToken(const std::string& reason, std::optional<std::int64_t> token) {
  if (token && _tokenKnown && *token != _token) return;  // a stale release leaves the newer hold
  releaseHold(reason);
}

void FakeReconnectHoldChannel::releaseHold(const std::string& reason) {
  if (_timer) executor().cancel(*_timer);
  _timer.reset();
  const bool wasArmed = _armed;
  const std::int64_t token = _token;
  _armed = false;
  _seriesStarted = false;
  _tokenKnown = false;
  _deadline = {};
  _nodes.clear();
  _allowDns = false;
  if (wasArmed) _releases.push_back({reason, now(), token});
}

void FakeReconnectHoldChannel::onDeadline() {
  _timer.reset();
  if (!_armed || now() < _deadline) return;
  releaseHold("deadline");
}

}  // namespace korvel::testing::fakes
