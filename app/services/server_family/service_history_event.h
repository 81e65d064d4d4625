#pragma once

// ServiceHistoryEvent: one dated step of a service's life in the service history ("created",
// "paid", "renewed", "suspended", "canceled", ...), read from one element of an item's
// "events".
//
//   std::optional<ServiceHistoryEvent> e = ServiceHistoryEvent::fromJson(element);
//   if (e && e->reason()) showReason(*e->reason());

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

class ServiceHistoryEvent {
 public:
  // None for a value that is no object and for an event without a readable time ("at", a
  // service date).
  static std::optional<ServiceHistoryEvent> fromJson(const json::Json& value);

  time::MicroTime at() const { return _at; }
  // Trimmed and lower case; empty when missing.
  const std::string& kind() const { return _kind; }
  // Trimmed; none when missing or empty.
  const std::optional<std::string>& reason() const { return _reason; }

 private:
  time::MicroTime _at{};
  std::string _kind;
  std::optional<std::string> _reason;
};

}  // namespace korvel::app
