// The tunnel's reports on itself: the carriers and stages the start attaches, the status
// and features texts, and the metrics document. Every member reads atomic counters and
// copies of snapshots; none waits for a carrier.

#include "native/draxo/pools/draxo2/draxo2_pipelined.h"
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"
#include "native/draxo/stages/metrics/metrics_document.h"
#include "native/draxo/stages/metrics/runtime_memory.h"
#include "native/draxo/stages/metrics/status_texts.h"
#include "native/draxo/tunnel/tunnel.h"

#include "lib/netstack/stack/stack.h"

#include <algorithm>
#include <limits>

namespace korvel::core::tunnel {
namespace {

// The protocol-1 pool's switches as the start leaves them: all on.
constexpr bool kStallSteering = true;
constexpr bool kUDPRehome = true;
constexpr bool kDNSHedge = true;

stages::CarrierKind kindOf(const CarrierSources* sources) {
  if (!sources || !sources->pool) return stages::CarrierKind::None;
  switch (sources->kind) {
    case pools::CarrierKind::draxo1:
      return stages::CarrierKind::Draxo1Pool;
    case pools::CarrierKind::draxo2:
      return stages::CarrierKind::Draxo2Pool;
    case pools::CarrierKind::hybrid:
      return stages::CarrierKind::Hybrid;
  }
  return stages::CarrierKind::None;
}

bool hasDraxo1Pool(stages::CarrierKind kind) {
  return kind == stages::CarrierKind::Draxo1Pool || kind == stages::CarrierKind::Hybrid;
}

// The pool's own status: the protocol-1 pool's slot summary with its stalls, the protocol-2
// pool's session summary, the hybrid pool's engine counts; else the carriers up.
std::string poolStatus(const CarrierSources& sources, stages::CarrierKind kind) {
  switch (kind) {
    case stages::CarrierKind::Draxo1Pool:
      if (auto pool = sources.draxo1Pool()) return pool->StatusWithStalls();
      break;
    case stages::CarrierKind::Draxo2Pool:
      if (auto pool = sources.draxo2Pool()) return pool->Status();
      break;
    case stages::CarrierKind::Hybrid:
      if (auto pool = sources.hybrid()) return pool->Status();
      break;
    case stages::CarrierKind::None:
      break;
  }
  return "carriers=" + std::to_string(sources.pool->Count());
}

// What the hybrid status adds to the pool's: the bytes each engine received, and the flow
// classifier's journal fields.
void readHybrid(const CarrierSources& sources, stages::HybridStatusInputs& in) {
  if (auto pool = sources.draxo1Pool()) {
    for (const draxo::SessionPtr& session : pool->snapshot()) {
      if (session) in.draxo1ReceivedBytes += session->Stats().WireReceived;
    }
  }
  if (auto pool = sources.draxo2Pool()) {
    if (auto stats = pool->Stats()) {
      for (const draxo2::CarrierStats& carrier : stats->Carriers) in.draxo2ReceivedBytes += carrier.received;
    }
  }
  if (auto pool = sources.hybrid()) {
    if (const auto& classify = pool->classifier()) in.classifierFields = classify->JournalFields();
  }
}

std::string featuresOf(const CarrierSources* sources) {
  stages::FeaturesInputs in;
  in.kind = kindOf(sources);
  in.stallSteering = kStallSteering;
  in.udpRehome = kUDPRehome;
  in.dnsHedge = kDNSHedge;
  if (sources) {
    in.pipelinedAuthRequested = sources->pipelinedAuthRequested;
    in.pipelinedAuthRefused = draxo::PipelinedAuthRefused() || pools::draxo2PipelinedRefused();
    in.featureError = sources->featureError;
  }
  return stages::featuresText(in);
}

}  // namespace

void Tunnel::attachCarriers(CarrierSources sources) { _attached.setCarriers(std::move(sources)); }

void Tunnel::attachStages(std::shared_ptr<stages::ConnectStages> stages) { _attached.setStages(std::move(stages)); }

std::shared_ptr<stages::ConnectStages> Tunnel::connectStages() const { return _attached.stages(); }

void Tunnel::setCarrierError(const std::string& text) {
  if (!text.empty()) setLastError(text);
}

void Tunnel::setCanReconnect(bool on) { _attached.setReconnect(on); }

bool Tunnel::CanReconnect() const { return _attached.reconnect(); }

std::string Tunnel::ConnectStages() const {
  auto recorder = _attached.stages();
  return recorder ? recorder->snapshot().marshalJSON() : std::string();
}

int Tunnel::Carriers() const {
  auto sources = _attached.carriers();
  if (kindOf(sources.get()) == stages::CarrierKind::None) return 0;
  const std::size_t count = sources->pool->Count();
  return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

std::int64_t Tunnel::LinkDrops() const {
  const std::uint64_t drops = linkDrops();
  return static_cast<std::int64_t>(std::min<std::uint64_t>(drops, std::numeric_limits<std::int64_t>::max()));
}

std::string Tunnel::Features() const {
  auto sources = _attached.carriers();
  return featuresOf(sources.get());
}

std::string Tunnel::CarrierStatus() const {
  auto sources = _attached.carriers();
  const stages::CarrierKind kind = kindOf(sources.get());
  stages::CarrierStatusInputs in;
  in.kind = kind;
  if (kind != stages::CarrierKind::None) {
    in.poolStatus = poolStatus(*sources, kind);
    in.draxo2Fallback = sources->draxo2Fallback;
    in.currentMode = sources->currentMode;
    in.hasCarrierPlan = sources->plan != nullptr;
    in.dualStack = sources->plan && sources->plan->dualStack();
    if (in.dualStack) in.familyDescription = sources->plan->describeFamily();
    if (kind == stages::CarrierKind::Draxo1Pool) {
      in.features = featuresOf(sources.get());
      in.v6EgressDown = _egress->down(true);
      in.v4EgressDown = _egress->down(false);
      in.egressRefused = _egress->refusedFlows();
    }
    if (kind == stages::CarrierKind::Hybrid) {
      in.hybrid.poolStatus = in.poolStatus;
      in.hybrid.currentMode = sources->currentMode;
      in.hybrid.bulkLearned = sources->hybridBulkLearn;
      readHybrid(*sources, in.hybrid);
    }
  }
  // When the start asked for a battery saver, its status follows the carrier status.
  auto saver = batterySaver();
  return stages::carrierStatusLine(in, saver ? saver->status() : std::string());
}

stages::TransportSnapshot Tunnel::transportSnapshot() const {
  return stages::transportSnapshot(_dialFailures, _stack ? &_stack->counters() : nullptr);
}

stages::TcpPolicySnapshot Tunnel::tcpPolicySnapshot() const {
  return stages::tcpPolicySnapshot(_settings.adapterFixedReserve);
}

AdapterDiagnosticSnapshot Tunnel::diagnosticSnapshot() const {
  return adapterDiagnosticSnapshot(_diagnostics, _slots, &_budget);
}

std::string Tunnel::Metrics() const {
  auto sources = _attached.carriers();
  const stages::CarrierKind kind = kindOf(sources.get());
  stages::MetricsInputs in;
  if (hasDraxo1Pool(kind)) {
    // The protocol-1 sessions in pool order and the pool's health, taken now.
    in.sessions.emplace();
    in.pool.emplace();
    if (auto pool = sources->draxo1Pool()) {
      for (const draxo::SessionPtr& session : pool->snapshot()) {
        if (session) in.sessions->push_back(session->Stats());
      }
      in.pool = pool->health();
    }
  }
  in.adapter = pressure(static_cast<std::size_t>(Carriers()), CarrierStatus());
  in.transport = transportSnapshot();
  in.adapterDiagnostics = diagnosticSnapshot().toJson();
  if (auto saver = batterySaver()) in.batterySaver = saver->snapshot().toJson();
  in.tcpPolicy = tcpPolicySnapshot();
  in.memory = stages::readRuntimeMemory();
  in.tunnelHedgedDNS = _diagnostics.dnsHedged.load();
  in.tunnelHedgeWins = _diagnostics.dnsHedgeWon.load();
  if (auto recorder = _attached.stages()) in.connect = recorder->snapshot();
  return stages::metricsText(in);
}

}  // namespace korvel::core::tunnel
