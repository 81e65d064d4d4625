#pragma once

// The translation key of the message a customer sees for a Draxo failure text, and its
// adaptation to the service (shared seats and free services only run Draxo, so their texts
// say so). Pure functions; none means: no Draxo-specific message.
//
//   std::optional<std::string> key = DraxoCustomerMessage::keyFor(result.detail.value_or(""));
//   if (key) show(DraxoCustomerMessage::forService(*key, *service));

#include <optional>
#include <string>
#include <string_view>

#include "app/models/active_service.h"

namespace korvel::app {

class DraxoCustomerMessage {
 public:
  static std::optional<std::string> keyFor(std::string_view failureText);
  static std::string forService(const std::string& key, const ActiveService& service);

  // The core refused the profile ("draxo: profile rejected:"): "draxo_clock_skew" when it
  // asks to check the system clock, else "draxo_start_server_refused"; none otherwise.
  static std::optional<std::string> profileRejectedKey(std::string_view text);
  // The adapter could not be made because another installation held the device mutex.
  static bool adapterBusy(std::string_view text);
};

}  // namespace korvel::app
