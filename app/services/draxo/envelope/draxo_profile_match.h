#pragma once

// Whether a verified Draxo profile payload belongs to a service, and whether a profile
// carries the split routing the user saved for it.
//
//   draxoProfileMatchesService(payload, "free:0c9e...")   // a free session's own profile
//   auto release = routing.require(owner, "svc-1", 7);    // the user saved revision 7
//   routing.satisfiedBy(owner, "svc-1", envelopeText, payload);
//   release();                                            // the save is applied or abandoned

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/json/json.h"

namespace korvel::app {

// A "free:" service id matches only a free profile of that session (the id's UUID in
// lower-case hexadecimal); any other id matches only a profile that is not free.
bool draxoProfileMatchesService(const json::Json& payload, std::string_view serviceId);

// The saved-routing requirements: per (owner, service id) the routing revision a profile must
// carry (none: the user saved "no routing"). Lives on the app's event loop; not persisted.
class DraxoSavedRouting {
 public:
  DraxoSavedRouting() = default;
  DraxoSavedRouting(const DraxoSavedRouting&) = delete;
  DraxoSavedRouting& operator=(const DraxoSavedRouting&) = delete;

  // The process-wide requirements of the app.
  static DraxoSavedRouting& process();
  // Forgets every requirement; earlier release actions then do nothing.
  void clear();

  // Replaces any earlier requirement of the pair; the release removes this one only while it
  // still stands, so releasing an older registration leaves a newer one in place.
  std::function<void()> require(const std::string& owner, const std::string& serviceId,
                                std::optional<std::int64_t> revision);

  // True when no requirement stands for the pair or the envelope's "routing" satisfies it:
  // none required and none carried, or a routing text whose SHA-256 is the payload's
  // "routing_sha256" and whose "revision" is at least the required one. Never throws.
  bool satisfiedBy(const std::string& owner, const std::string& serviceId, std::string_view envelopeText,
                   const json::Json& payload) const;

  bool has(const std::string& owner, const std::string& serviceId) const;

 private:
  struct Requirement {
    std::optional<std::int64_t> revision;
    std::uint64_t registration = 0;
  };
  using Key = std::pair<std::string, std::string>;

  std::map<Key, Requirement> _requirements;
  std::uint64_t _registrations = 0;
  // Held by the release actions, so one that outlives this object does nothing.
  std::shared_ptr<DraxoSavedRouting*> _self = std::make_shared<DraxoSavedRouting*>(this);
};

}  // namespace korvel::app
