#pragma once

// The split exits of a service: where the location split configuration in force sends the
// traffic that enters through the service, line by line (a rule's traffic, the rest, or the
// Russian sites of an automatic Russian pair entry), for the badges of the VPN list and sheet
// and the scheme of the service settings. The configuration is the one the missing-exit watch
// adopted last (split_missing_exits_watch.h, included here for the callers that read it).
//
//   std::optional<SplitExits> exits =
//       splitExitsOf(service, services, SplitMissingExitsWatch::instance().adoptedConfig());
//   for (const SplitExit& exit : exits->rowExits()) exit.label("de");
//   if (std::optional<SplitExit> one = exits->singleCountry()) ...

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/location_split_config.h"
#include "app/models/service_location_label.h"
#include "app/services/split_exits/split_missing_exits_watch.h"

namespace korvel::app {

// Where one line of a split scheme leaves: through a service, or directly (no service).
struct SplitExit {
  ActiveServicePtr service;
  bool direct = false;

  // The location label of the exit's service in the language; none for the direct exit.
  std::optional<ServiceLocationLabel> label(std::string_view language) const;
  // The service's flag, trimmed and lower-cased, when it is exactly two characters; none
  // otherwise and for the direct exit.
  std::optional<std::string> flagCode() const;
  // What tells exits apart in a row: "direct", the flag code, or "id:" and the service id.
  std::string identity() const;
};

struct SplitExitLine {
  // A rule's traffic, the rest of the traffic, or the Russian sites of an automatic Russian
  // pair entry (which leave through the entry itself).
  enum class Kind { rule, rest, ruSites };
  Kind kind = Kind::rule;
  // The exit service; null for a direct exit.
  ActiveServicePtr exit;
  bool direct = false;
  // The rule's preset; empty for the other lines.
  std::string presetId;

  SplitExit splitExit() const { return {.service = exit, .direct = direct}; }
};
using SplitLine = SplitExitLine;
using SplitLineKind = SplitExitLine::Kind;

struct SplitExits {
  // The service the traffic enters through.
  ActiveServicePtr entry;
  // Never empty in a result of splitExitsOf.
  std::vector<SplitExitLine> lines;
  // Some traffic leaves directly (the rest, or a rule, goes "direct").
  bool direct = false;

  // The exits of the lines in order, each identity (SplitExit::identity) once, the first of
  // each kept.
  std::vector<SplitExit> exits() const;
  // Exactly two lines: the Russian sites first, the rest last.
  bool isPair() const;
  // What a badge row shows: for a pair the exit of its last line alone, else exits().
  std::vector<SplitExit> rowExits() const;
  // One of rowExits() is the direct exit.
  bool hasDirect() const;
  // The one exit of rowExits() that is not direct, when there is exactly one such exit.
  std::optional<SplitExit> singleCountry() const;
  // The distinct exit services of the rule and rest lines, in line order.
  ActiveServiceList exitServices() const;
};

// The scheme of `service` under the configuration. When the configuration's entry is this
// service: a rule line per rule whose destination resolves ("direct": the direct exit; a
// service id: that service of the list, this service for its own id; "block", empty or
// unknown: none), then the rest line for "others" when it resolves. Otherwise, for an
// automatic Russian pair entry: its Russian-sites line through itself and, when its paired
// exit is listed, the rest line through that. None when no line results.
std::optional<SplitExits> splitExitsOf(const ActiveService& service, const ActiveServiceList& services,
                                       const std::optional<LocationSplitConfig>& config);

// The first listed service with that id, or null.
ActiveServicePtr splitExitService(const ActiveServiceList& services, const std::string& serviceId);

}  // namespace korvel::app
