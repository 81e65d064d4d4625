#include "app/features/nopay/engine/switches/nopay_location_option.h"

#include <algorithm>
#include <memory>
#include <set>

#include "app/features/nopay/offer/records/nopay_route_node.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

std::string upper(const std::string& text) { return text::asciiUpper(text); }

std::int64_t latencyOf(const Candidate& single, const NopayProbeRows& probes, const NopayRegionLatency& latency) {
  const NopayPlace place{single.country, single.countryName, single.cityName};
  for (const auto& [label, row] : probes) {
    if (row.place == place && row.ms) return *row.ms;
  }
  if (latency) {
    if (std::optional<std::int64_t> cached = latency(single.region)) return *cached;
  }
  return single.rttHintMs.value_or(kNopayUnknownLatencyMs);
}

std::vector<NopayLocationOption> pairOptions(const TrialStatus& status, const NopayStart& start) {
  const EntryCandidate* entry = nullptr;
  if (status.entry && status.entry->cid) {
    for (const auto& candidate : start.entries) {
      if (candidate && candidate->cid == *status.entry->cid) {
        entry = candidate.get();
        break;
      }
    }
  }
  if (entry == nullptr && !start.entries.empty()) entry = start.entries.front().get();
  if (entry == nullptr) return {};
  std::vector<NopayLocationOption> out;
  for (const ExitOption& exit : entry->exits) {
    bool current = false;
    if (status.exit) {
      current = status.exit->rank ? *status.exit->rank == exit.rank
                                  : text::equalsIgnoringAsciiCase(status.exit->country, exit.country);
    }
    out.push_back({.id = exit.xid,
                   .country = exit.country,
                   .countryName = exit.countryName,
                   .recommended = exit.rank == 1,
                   .ruOpen = exit.ruOpen.value_or(false),
                   .current = current,
                   .rank = exit.rank});
  }
  return out;
}

std::vector<NopayLocationOption> singleOptions(const TrialStatus& status, const NopayStart& start,
                                               const NopayProbeRows& probes, const NopayRegionLatency& latency) {
  const std::optional<std::string> currentCid = status.exit ? status.exit->cid : std::nullopt;
  std::vector<std::pair<std::int64_t, const Candidate*>> singles;
  std::set<std::string> noted;
  for (const auto& single : start.singles) {
    if (!single) continue;
    singles.emplace_back(latencyOf(*single, probes, latency), single.get());
    noted.insert(upper(single->country));
  }
  std::stable_sort(singles.begin(), singles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<NopayLocationOption> extra;
  for (const auto& entry : start.entries) {
    if (!entry) continue;
    const std::string country = upper(entry->country);
    if (!country.empty() && noted.insert(country).second) {
      extra.push_back({.id = entry->cid,
                       .country = entry->country,
                       .countryName = entry->countryName,
                       .cityName = entry->cityName,
                       .current = currentCid == entry->cid,
                       .label = entry->label,
                       .region = entry->region});
    }
    for (const ExitOption& exit : entry->exits) {
      const std::string exitCountry = upper(exit.country);
      if (exitCountry.empty() || !noted.insert(exitCountry).second) continue;
      extra.push_back({.id = exit.xid,
                       .country = exit.country,
                       .countryName = exit.countryName,
                       .ruOpen = exit.ruOpen.value_or(false),
                       .current = currentCid == exit.xid});
    }
  }

  std::vector<NopayLocationOption> out;
  for (const auto& [ms, single] : singles) {
    out.push_back({.id = single->cid,
                   .country = single->country,
                   .countryName = single->countryName,
                   .cityName = single->cityName,
                   .recommended = out.empty(),
                   .ruOpen = single->ruOpen.value_or(false),
                   .current = currentCid == single->cid,
                   .label = single->label,
                   .region = single->region,
                   .probeUrl = single->probeUrl});
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace

std::vector<NopayLocationOption> nopayLocationOptions(const TrialStatus* status, const NopayStart* start,
                                                      const NopayProbeRows& probes, const NopayRegionLatency& latency) {
  if (status == nullptr || start == nullptr) return {};
  if (status->mode == NopayMode::pair) return pairOptions(*status, *start);
  return singleOptions(*status, *start, probes, latency);
}

}  // namespace korvel::app
