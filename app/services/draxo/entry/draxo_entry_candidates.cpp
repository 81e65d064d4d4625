#include "app/services/draxo/entry/draxo_entry_candidates.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "app/services/draxo/envelope/draxo_envelope_payload.h"
#include "app/services/draxo/ports/draxo_port_probe.h"
#include "lib/json/members.h"
#include "lib/json/writer.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;

struct State {
  std::map<std::string, std::vector<std::string>> byService;
  DraxoEntryCandidates::Settings settings;
};

State& state() {
  static auto* s = new State;
  return *s;
}

std::string labelOf(std::size_t index) { return "c" + std::to_string(index); }

// The port as the payload writes it: an integer, or the integer its text form reads as;
// none when it reads as no integer (the caller then uses 22).
std::optional<std::int64_t> portOf(const json::Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > 65535) return 65536;
    return value.get<std::int64_t>();
  }
  std::string text;
  if (value.is_string()) {
    text = value.get_ref<const std::string&>();
  } else if (value.is_number() || value.is_boolean()) {
    const json::Result<std::string> written = json::writeCompact(value, json::Utf8Policy::RefuseInvalid);
    if (!written.ok()) return std::nullopt;
    text = written.value();
  } else {
    return std::nullopt;
  }
  return text::integerText(text);
}

Task<std::vector<std::string>> rankTask(std::optional<std::string> serviceId, std::string primary) {
  std::vector<std::string> candidates{primary};
  for (std::string& c : DraxoEntryCandidates::candidatesFor(serviceId)) {
    if (c != primary) candidates.push_back(std::move(c));
  }
  if (candidates.size() == 1) co_return candidates;

  std::vector<ProbeTarget> targets;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::optional<DraxoEntryEndpoint> endpoint = DraxoEntryCandidates::endpointOf(candidates[i]);
    if (!endpoint) continue;
    // Test and local entries are never probed; the order is left as the backend gave it.
    if (isTestOrLocalDraxoAddress(endpoint->host)) co_return candidates;
    const std::string label = labelOf(i);
    targets.push_back(ProbeTarget{label, "entry", label, endpoint->host, endpoint->port, ""});
  }
  if (targets.size() < 2) co_return candidates;

  Executor& executor = *Executor::current();
  const DraxoEntryCandidates::Settings settings = DraxoEntryCandidates::settings();
  // The whole probe is bounded: past the bound the order stays as it is.
  Completer<std::optional<std::vector<ProbeResult>>> outcome(executor);
  const Executor::TimerId timer =
      executor.postAfter(settings.bound, [outcome] { outcome.tryComplete(std::nullopt); });
  Future<std::vector<ProbeResult>> probing =
      SshBannerProbeRunner::probeAll(std::move(targets), settings.spec, settings.fallbackPorts);
  probing.onComplete([outcome](const Future<std::vector<ProbeResult>>& done) {
    if (done.hasError()) {
      outcome.tryComplete(std::nullopt);
    } else {
      outcome.tryComplete(std::optional<std::vector<ProbeResult>>(done.value()));
    }
  });
  Future<std::optional<std::vector<ProbeResult>>> settled = outcome.future();
  const std::optional<std::vector<ProbeResult>> results = co_await settled;
  executor.cancel(timer);
  if (!results) co_return candidates;
  co_return DraxoEntryCandidates::order(candidates, *results);
}

}  // namespace

void DraxoEntryCandidates::configure(Settings settings) { state().settings = std::move(settings); }

const DraxoEntryCandidates::Settings& DraxoEntryCandidates::settings() { return state().settings; }

void DraxoEntryCandidates::record(std::string_view serviceId, const json::Json& value) {
  const std::string id(text::trim(serviceId));
  if (id.empty()) return;
  std::vector<std::string> taken;
  if (value.is_array()) {
    for (const json::Json& item : value) {
      std::string text;
      if (item.is_string()) {
        text = item.get_ref<const std::string&>();
      } else if (item.is_object()) {
        json::Result<std::string> written = json::writeCompact(item, json::Utf8Policy::RefuseInvalid);
        if (!written.ok()) continue;
        text = std::move(written).value();
      } else {
        continue;
      }
      if (!isDraxoEnvelope(text)) continue;
      if (std::find(taken.begin(), taken.end(), text) != taken.end()) continue;
      taken.push_back(std::move(text));
    }
  }
  if (taken.empty()) {
    state().byService.erase(id);
  } else {
    state().byService[id] = std::move(taken);
  }
}

std::vector<std::string> DraxoEntryCandidates::candidatesFor(const std::optional<std::string>& serviceId) {
  if (!serviceId) return {};
  const auto it = state().byService.find(std::string(text::trim(*serviceId)));
  if (it == state().byService.end()) return {};
  return it->second;
}

std::optional<DraxoEntryEndpoint> DraxoEntryCandidates::endpointOf(std::string_view envelope) {
  const std::optional<json::Json> payload = draxoEnvelopePayload(envelope);
  if (!payload) return std::nullopt;
  const json::Json* endpoint = json::objectMember(*payload, "endpoint");
  if (endpoint == nullptr) return std::nullopt;

  DraxoEntryEndpoint result;
  const auto host = endpoint->find("host");
  if (host != endpoint->end() && !host->is_null()) {
    if (host->is_string()) {
      result.host = std::string(text::trim(host->get_ref<const std::string&>()));
    } else {
      json::Result<std::string> written = json::writeCompact(*host, json::Utf8Policy::RefuseInvalid);
      if (!written.ok()) return std::nullopt;
      result.host = std::string(text::trim(written.value()));
    }
  }
  const auto port = endpoint->find("port");
  const std::int64_t portNumber = port != endpoint->end() ? portOf(*port).value_or(22) : 22;
  if (result.host.empty() || portNumber < 1 || portNumber > 65535) return std::nullopt;
  result.port = static_cast<int>(portNumber);
  return result;
}

Future<std::vector<std::string>> DraxoEntryCandidates::rank(std::optional<std::string> serviceId, std::string primary) {
  return rankTask(std::move(serviceId), std::move(primary)).future();
}

std::vector<std::string> DraxoEntryCandidates::order(const std::vector<std::string>& candidates,
                                                     const std::vector<ProbeResult>& results) {
  std::vector<std::pair<std::size_t, std::int64_t>> answered;  // candidate index, time
  bool primaryAnswered = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string label = labelOf(i);
    const auto it = std::find_if(results.begin(), results.end(), [&](const ProbeResult& r) { return r.label == label; });
    if (it == results.end() || !it->ok) continue;
    if (i == 0) primaryAnswered = true;
    answered.emplace_back(i, it->ms);
  }
  if (answered.empty()) return candidates;
  std::stable_sort(answered.begin(), answered.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

  std::vector<std::string> ordered;
  std::vector<bool> placed(candidates.size(), false);
  const auto place = [&](std::size_t i) {
    if (placed[i]) return;
    placed[i] = true;
    if (std::find(ordered.begin(), ordered.end(), candidates[i]) == ordered.end()) ordered.push_back(candidates[i]);
  };
  if (primaryAnswered) place(0);
  for (const auto& [index, ms] : answered) place(index);
  for (std::size_t i = 0; i < candidates.size(); ++i) place(i);
  return ordered;
}

void DraxoEntryCandidates::reset() { state() = State{}; }

}  // namespace korvel::app
