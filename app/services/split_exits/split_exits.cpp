/*
 * Turns a split configuration, or an automatic Russian pair, into the ordered lines of a scheme
 * and derives the badge views from them. splitExitsOf resolves each destination through lineTo and
 * keeps the lines that lead somewhere. rowExits picks what a badge row shows, and hasDirect and
 * singleCountry both build on it. Badge views merge exits by identity, while exitServices merges
 * by service id.
 */
#include "app/services/split_exits/split_exits.h"

#include <algorithm>
#include <utility>

#include "lib/text/trimmed_lower.h"

namespace korvel::app {

std::optional<ServiceLocationLabel> SplitExit::label(std::string_view language) const {
  if (!service) return std::nullopt;
  return serviceLocationLabel(*service, language);
}

std::optional<std::string> SplitExit::flagCode() const {
  if (direct || !service) return std::nullopt;
  // Trimmed and lower-cased so that " DE " and "de" give one code; a text of another length, such
  // as "deu", gives none.
  std::string code = text::unicodeTrimmedAsciiLower(service->flag());
  if (code.size() != 2) return std::nullopt;
  return code;
}

std::string SplitExit::identity() const {
  // An exit without a service counts as direct here, as it does in hasDirect and singleCountry.
  if (direct || !service) return "direct";
  if (std::optional<std::string> code = flagCode()) return *code;
  // The prefix keeps a service id from matching a flag code or "direct".
  return "id:" + service->id();
}

std::vector<SplitExit> SplitExits::exits() const {
  std::vector<SplitExit> out;
  // A vector searched in order keeps the first exit of each identity in line order. Lines to two
  // "de" services and then a direct one give two exits: the first "de" and the direct one.
  std::vector<std::string> seen;
  for (const SplitExitLine& line : lines) {
    SplitExit exit = line.splitExit();
    std::string identity = exit.identity();
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
    seen.push_back(std::move(identity));
    out.push_back(std::move(exit));
  }
  return out;
}

bool SplitExits::isPair() const {
  // The size test comes first, so front and back are not reached on an empty list.
  return lines.size() == 2 && lines.front().kind == SplitExitLine::Kind::ruSites &&
         lines.back().kind == SplitExitLine::Kind::rest;
}

std::vector<SplitExit> SplitExits::rowExits() const {
  // The pair's entry is left out of the row. A Russian-sites line alone is no pair, so the entry
  // itself is shown then.
  if (isPair()) return {lines.back().splitExit()};
  return exits();
}

bool SplitExits::hasDirect() const {
  const std::vector<SplitExit> row = rowExits();
  return std::any_of(row.begin(), row.end(), [](const SplitExit& exit) { return exit.direct || !exit.service; });
}

std::optional<SplitExit> SplitExits::singleCountry() const {
  std::optional<SplitExit> single;
  for (const SplitExit& exit : rowExits()) {
    if (exit.direct || !exit.service) continue;
    // A second exit with a service means there is no single one. Since rowExits merges equal flag
    // codes, two "de" services still count as one.
    if (single) return std::nullopt;
    single = exit;
  }
  return single;
}

ActiveServiceList SplitExits::exitServices() const {
  ActiveServiceList out;
  for (const SplitExitLine& line : lines) {
    // The Russian sites leave through the entry itself: it is no exit of its own.
    if (!line.exit || line.kind == SplitExitLine::Kind::ruSites) continue;
    // Compared by id, not flag, so two services of one country both stay. Null exits were skipped
    // above, which makes the dereference valid.
    const bool seen =
        std::any_of(out.begin(), out.end(), [&](const ActiveServicePtr& s) { return s->id() == line.exit->id(); });
    if (!seen) out.push_back(line.exit);
  }
  return out;
}

ActiveServicePtr splitExitService(const ActiveServiceList& services, const std::string& serviceId) {
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == serviceId) return service;
  }
  return nullptr;
}

namespace {

// This service as a list member: the listed one, else a copy.
ActiveServicePtr selfOf(const ActiveService& service, const ActiveServiceList& services) {
  if (ActiveServicePtr listed = splitExitService(services, service.id())) return listed;
  // The copy gives the entry a non-null pointer even when the list does not hold the service.
  return std::make_shared<const ActiveService>(service);
}

// The line of a destination: direct, a listed service (this one for its own id), or none.
std::optional<SplitExitLine> lineTo(const std::string& destination, const ActiveService& service,
                                    const ActiveServiceList& services, SplitExitLine::Kind kind) {
  if (destination == "direct") return SplitExitLine{.kind = kind, .direct = true};
  if (destination.empty() || destination == "block") return std::nullopt;
  // Tested before the list lookup so that the service's own id resolves even when it is not
  // listed.
  if (destination == service.id()) return SplitExitLine{.kind = kind, .exit = selfOf(service, services)};
  if (ActiveServicePtr exit = splitExitService(services, destination)) return SplitExitLine{.kind = kind, .exit = exit};
  return std::nullopt;
}

}  // namespace

std::optional<SplitExits> splitExitsOf(const ActiveService& service, const ActiveServiceList& services,
                                       const std::optional<LocationSplitConfig>& config) {
  SplitExits exits;
  exits.entry = selfOf(service, services);
  // A configuration for this entry takes precedence over the pair: if its destinations are all
  // "block", the result is none and the pair branch is not tried.
  if (config && !config->entryServiceId.empty() && config->entryServiceId == service.id()) {
    for (const TrafficRule& rule : config->rules) {
      if (std::optional<SplitExitLine> line = lineTo(rule.destination, service, services, SplitExitLine::Kind::rule)) {
        line->presetId = rule.presetId;
        // The flag is read before the line is moved into the list.
        exits.direct = exits.direct || line->direct;
        exits.lines.push_back(std::move(*line));
      }
    }
    if (std::optional<SplitExitLine> rest = lineTo(config->others, service, services, SplitExitLine::Kind::rest)) {
      exits.direct = exits.direct || rest->direct;
      exits.lines.push_back(std::move(*rest));
    }
  } else if (service.isRuAutoPairEntry()) {
    exits.lines.push_back({.kind = SplitExitLine::Kind::ruSites, .exit = exits.entry});
    if (service.pairedExitServiceId()) {
      // The paired id is turned into text because listed services are matched by text id.
      if (ActiveServicePtr paired = splitExitService(services, std::to_string(*service.pairedExitServiceId()))) {
        exits.lines.push_back({.kind = SplitExitLine::Kind::rest, .exit = paired});
      }
    }
  }
  if (exits.lines.empty()) return std::nullopt;
  return exits;
}

}  // namespace korvel::app
