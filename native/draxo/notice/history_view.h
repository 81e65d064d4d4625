#pragma once

// What a notice takes from a history snapshot: the events, the generation and the profile
// scope of a supported history, kept as JSON values to be copied into the reply as they came.

#include <optional>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::core::notice {

struct HistoryView {
  json::Json events;        // as the history gave it (null when it gave none)
  json::Json generation;    // a JSON string
  json::Json profileScope;  // a JSON string
};

// The view of a snapshot that is a strict JSON object whose "supported" is exactly true and
// whose "profile_scope" and "generation" are texts; nullopt for every other answer.
std::optional<HistoryView> supportedHistory(std::string_view snapshot);

}  // namespace korvel::core::notice
