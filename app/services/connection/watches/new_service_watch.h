#pragma once

// NewServiceWatch: per account owner, which paid services appeared and when, so that the
// home screen can offer a newly bought service once instead of the free one it would
// select. The owner's first list is the baseline: nothing in it counts as new. A service
// that appeared later is a candidate for 72 hours, until it was offered or the customer
// chose a service themselves.
//
//   NewServiceWatch& watch = NewServiceWatch::instance();
//   watch.load().ignore();                            // once, when the home screen starts
//   watch.observe(owner, paidIds);                    // after every successful services fetch
//   if (auto id = watch.candidate(owner, paidIds)) watch.markOffered(owner, *id);
//   watch.customerChose(owner);                       // the user picked a service
//
// Kept in the preference "new_service_watch.v1": {owner: {"baseline": bool, "known": [ids],
// "appeared": {id: ms since the epoch}, "offered": [ids]}}, lists sorted. Saves are not
// waited for and their errors are ignored. Runs on the app's event loop.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NewServiceWatch {
 public:
  static constexpr const char* kPreferenceKey = "new_service_watch.v1";
  // How long a service that appeared stays a candidate.
  static constexpr std::int64_t kOfferWindowMs = 259'200'000;  // 72 hours
  // The stored text is read through the bounded reader; far more owners and services than
  // one device sees fit below this.
  static constexpr std::size_t kMaxStoredBytes = std::size_t{1} << 20;

  // What the watch keeps for one owner.
  struct OwnerState {
    // The owner's first list was seen; until then nothing counts as new.
    bool baseline = false;
    std::set<std::string> known;
    // When an id was first seen after the baseline (milliseconds since the epoch, UTC).
    std::map<std::string, std::int64_t> appeared;
    // Offered already, or settled by the customer's own choice.
    std::set<std::string> offered;

    json::Json toJson() const;
    // Throws for a "known" or "offered" that is neither a list nor missing.
    static OwnerState fromJson(const json::Json& value);
  };

  static NewServiceWatch& instance();

  // Reads the saved owners once in the life of the process; owners already in memory keep
  // what they have. Never fails.
  toolkit::async::Future<void> load();
  void observe(const std::string& owner, const std::vector<std::string>& serviceIds);
  // The first of the ids (in their order) that appeared for the owner at most 72 hours ago
  // and was not offered yet.
  std::optional<std::string> candidate(const std::string& owner, const std::vector<std::string>& serviceIds) const;
  void markOffered(const std::string& owner, const std::string& serviceId);
  // The customer chose a service: every service that appeared so far counts as offered.
  void customerChose(const std::string& owner);

  // A new process's watch: nothing in memory, not loaded (for tests).
  void reset();

 private:
  OwnerState& stateOf(const std::string& owner);
  void save() const;

  std::map<std::string, OwnerState> _owners;
  bool _loaded = false;
};

}  // namespace korvel::app
