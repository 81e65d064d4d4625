#include "app/services/notifications/targets/push_notification_id.h"

#include <charconv>
#include <cstdint>

#include "app/services/notifications/targets/push_data.h"

namespace korvel::app {

namespace {

// A decimal integer, an optional "-" and digits, nothing around them.
std::optional<std::int64_t> decimal(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> pushNotificationId(const json::Json& data, std::string_view fallback) {
  std::optional<std::int64_t> n = decimal(pushDataTextOrEmpty(data, "notification_id"));
  if (!n) n = decimal(fallback);
  if (!n) return std::nullopt;
  constexpr std::int64_t kSpan = 1000000000;
  const std::int64_t remainder = ((*n % kSpan) + kSpan) % kSpan;
  return kPushNotificationIdBase + static_cast<int>(remainder);
}

}  // namespace korvel::app
