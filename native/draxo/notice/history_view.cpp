#include "native/draxo/notice/history_view.h"

#include "lib/json/reader.h"

namespace korvel::core::notice {

std::optional<HistoryView> supportedHistory(std::string_view snapshot) {
  auto document = json::parseStrict(snapshot);
  if (!document || !document->is_object()) return std::nullopt;
  const json::Json& object = *document;
  const auto supported = object.find("supported");
  if (supported == object.end() || !supported->is_boolean() || !supported->get<bool>()) return std::nullopt;
  const auto scope = object.find("profile_scope");
  const auto generation = object.find("generation");
  if (scope == object.end() || !scope->is_string()) return std::nullopt;
  if (generation == object.end() || !generation->is_string()) return std::nullopt;
  HistoryView view;
  view.profileScope = *scope;
  view.generation = *generation;
  const auto events = object.find("events");
  view.events = events == object.end() ? json::Json() : *events;
  return view;
}

}  // namespace korvel::core::notice
