/*
 * Records when each step of a tunnel start was first reached and renders the result as JSON. The
 * constructor fixes the start time; each recording method then takes the lock, measures the
 * elapsed milliseconds and fills a field that is still unset, so repeated or racing reports keep
 * the first value. Readers call snapshot and serialise their own copy, which keeps JSON work
 * outside the lock.
 */
#include "native/draxo/stages/connect/connect_stages.h"

#include <chrono>

#include "lib/json/writer.h"

namespace korvel::core::stages {
namespace {

// Truncates toward zero: 1999 microseconds give 1, and a step reached within the first millisecond
// gives 0, which still counts as reached.
std::int64_t wholeMillis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

void setOnce(std::int64_t& member, std::int64_t value) {
  if (member == -1) member = value;
}

}  // namespace

json::Json ConnectStagesSnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["profile_ms"] = profileMs;
  out["connected_ms"] = connectedMs;
  out["first_dns_ms"] = firstDNSMs;
  out["first_flow_ms"] = firstFlowMs;
  out["first_flow_open_ms"] = firstFlowOpenMs;
  json::Json slots = json::Json::array();
  // Unreached slots are written too, as -1, so a slot's array position stays its index.
  for (const CarrierStage& slot : carriers) slots.push_back(json::Json{{"tcp_ms", slot.tcpMs}, {"ready_ms", slot.readyMs}});
  out["carriers"] = std::move(slots);
  if (!v2TCPMs.empty()) out["v2_tcp_ms"] = v2TCPMs;
  out["v2_ready_ms"] = v2ReadyMs;
  out["v1_raced_ms"] = v1RacedMs;
  if (!protocol.empty()) out["protocol"] = protocol;
  return out;
}

std::string ConnectStagesSnapshot::marshalJSON() const {
  return json::writeCompact(toJson(), json::Utf8Policy::ReplaceInvalid).value();
}

ConnectStages::ConnectStages(const time::Clock& clock, std::size_t slots) : _clock(clock), _start(clock.now()) {
  _stages.carriers.resize(slots);
}

std::int64_t ConnectStages::sinceLocked() const { return wholeMillis(_clock.now() - _start); }

void ConnectStages::setSlots(std::size_t n) {
  std::lock_guard lock(_lock);
  // With 3 slots, a call with 2 changes nothing and a call with 5 adds two at -1, keeping the
  // recorded times.
  if (n > _stages.carriers.size()) _stages.carriers.resize(n);
}

std::int64_t ConnectStages::since() const { return sinceLocked(); }

void ConnectStages::once(Stage stage) {
  std::lock_guard lock(_lock);
  // Read under the lock, so a thread that waited for it cannot store an earlier reading over the
  // winner's.
  const std::int64_t now = sinceLocked();
  switch (stage) {
    case Stage::Profile: setOnce(_stages.profileMs, now); break;
    case Stage::Connected: setOnce(_stages.connectedMs, now); break;
    case Stage::FirstDNS: setOnce(_stages.firstDNSMs, now); break;
    case Stage::V2Ready: setOnce(_stages.v2ReadyMs, now); break;
    case Stage::V1Raced: setOnce(_stages.v1RacedMs, now); break;
  }
}

void ConnectStages::flowOpened(time::Duration openDuration) {
  std::lock_guard lock(_lock);
  // One test guards both fields, so they always describe the same flow.
  if (_stages.firstFlowMs != -1) return;
  _stages.firstFlowMs = sinceLocked();
  _stages.firstFlowOpenMs = wholeMillis(openDuration);
}

void ConnectStages::carrierConnected(std::size_t slot) {
  std::lock_guard lock(_lock);
  if (slot < _stages.carriers.size()) setOnce(_stages.carriers[slot].tcpMs, sinceLocked());
}

void ConnectStages::carrierReady(std::size_t slot) {
  std::lock_guard lock(_lock);
  if (slot < _stages.carriers.size()) setOnce(_stages.carriers[slot].readyMs, sinceLocked());
}

void ConnectStages::v2Connected() {
  std::lock_guard lock(_lock);
  if (_stages.v2TCPMs.size() < kMaxV2TCPStages) _stages.v2TCPMs.push_back(sinceLocked());
}

void ConnectStages::won(std::string_view protocol) {
  std::lock_guard lock(_lock);
  // Empty means no winner yet, so an empty argument leaves the place open.
  if (_stages.protocol.empty()) _stages.protocol = std::string(protocol);
}

ConnectStagesSnapshot ConnectStages::snapshot() const {
  std::lock_guard lock(_lock);
  return _stages;
}

std::shared_ptr<ConnectStages> newConnectStages(const time::Clock& clock, std::size_t slots) {
  return std::make_shared<ConnectStages>(clock, slots);
}

}  // namespace korvel::core::stages
