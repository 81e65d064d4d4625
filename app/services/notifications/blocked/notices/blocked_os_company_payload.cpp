#include "app/services/notifications/blocked/notices/blocked_os_company_payload.h"

#include <cstddef>
#include <optional>
#include <string>

#include "lib/crypto/hex.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"

namespace korvel::app {

namespace {

// A split profile's payload is at most 32 KiB; anything longer is not looked into.
constexpr std::size_t kMaxPayloadBytes = 32768;
constexpr std::string_view kCompanyDevicePrefix = "c0b0c0b0";
constexpr std::size_t kCompanyDeviceDigits = 24;

}  // namespace

bool blockedOsCompanyPayload(std::string_view payloadBytes) {
  const std::optional<json::Json> payload = json::readBounded(payloadBytes, kMaxPayloadBytes);
  if (!payload || !payload->is_object()) return false;
  const std::optional<std::string> device = json::textMember(*payload, "device_id");
  if (!device || device->size() != kCompanyDevicePrefix.size() + kCompanyDeviceDigits) return false;
  if (!device->starts_with(kCompanyDevicePrefix)) return false;
  // Hexadecimal digits of either case.
  return crypto::hexDecode(std::string_view(*device).substr(kCompanyDevicePrefix.size())).has_value();
}

}  // namespace korvel::app
