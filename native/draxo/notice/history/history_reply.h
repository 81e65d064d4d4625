#pragma once

// The reply to a blocked-history snapshot request, compact JSON with its keys in this
// order: "schema_version" (always 1), "supported", "profile_scope" and "generation" (left
// out when empty) and "events" (the log's JSON array, embedded as it is).

#include <string>
#include <string_view>

namespace korvel::core::notice {

// {"schema_version":1,"supported":true,"profile_scope":..,"generation":..,"events":[..]}.
std::string supportedHistoryReply(std::string_view profileScope, std::string_view generation,
                                  std::string_view eventsJson);

// {"schema_version":1,"supported":false,"events":[]}.
std::string unsupportedHistoryReply();

}  // namespace korvel::core::notice
