#pragma once

// The pending list: events recorded while an access token was held whose owner could not be
// read yet. Each element of the preference "trial_offer_events_pending" is the JSON text of
// {"rev": account revision at recording, "pid": the recording process's tag, "event": the
// event record}.
//
//   list.push_back(pendingEntryText(event, revision, processTag));
//   std::vector<std::string> events = acceptedPendingEvents(list, {.currentRevision = r, ...});
//
// An entry is accepted when this process wrote it at the current revision, or when an
// earlier process wrote it and the current revision is still the one this process reached by
// restoring the saved session (no sign-in, sign-out or account change since). Entries that
// do not parse, are not objects, carry no object "event" or are not accepted are skipped.

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

// The most bytes one pending entry may have when it is read back.
inline constexpr std::size_t kMaxPendingEntryBytes = 1024 * 1024 + 4096;

std::string pendingEntryText(const json::Json& event, int revision, const std::string& processTag);

struct PendingAcceptance {
  int currentRevision = 0;
  std::string processTag;
  // The revision right after this process restored the saved session; none without one.
  std::optional<int> restoredRevision;
};

// The accepted events' JSON texts, in list order.
std::vector<std::string> acceptedPendingEvents(const std::vector<std::string>& entries,
                                               const PendingAcceptance& acceptance);

}  // namespace korvel::app
