#include "app/models/autofix/autofix_reason.h"

#include <array>

#include "app/models/autofix/autofix_json.h"

namespace korvel::app {
namespace {

struct ReasonText {
  AutofixReason::Value reason;
  std::string_view wire;
  std::string_view name;
};

constexpr std::array<ReasonText, 15> kReasons{{
    {AutofixReason::deviceSignin, "device_signin", "deviceSignin"},
    {AutofixReason::deviceExtension, "device_extension", "deviceExtension"},
    {AutofixReason::deviceAppLocation, "device_app_location", "deviceAppLocation"},
    {AutofixReason::deviceBusy, "device_busy", "deviceBusy"},
    {AutofixReason::devicePermission, "device_permission", "devicePermission"},
    {AutofixReason::deviceKey, "device_key", "deviceKey"},
    {AutofixReason::verifyConnection, "verify_connection", "verifyConnection"},
    {AutofixReason::protocolBlocked, "protocol_blocked", "protocolBlocked"},
    {AutofixReason::addressBlocked, "address_blocked", "addressBlocked"},
    {AutofixReason::locationBlocked, "location_blocked", "locationBlocked"},
    {AutofixReason::nodeBroken, "node_broken", "nodeBroken"},
    {AutofixReason::staleConfig, "stale_config", "staleConfig"},
    {AutofixReason::foreignThrottled, "foreign_throttled", "foreignThrottled"},
    {AutofixReason::draxoFiltered, "draxo_filtered", "draxoFiltered"},
    {AutofixReason::unknown, "unknown", "unknown"},
}};

}  // namespace

AutofixReason AutofixReason::parse(std::string_view text) {
  // "unknown" reads as unknown either way.
  for (const ReasonText& r : kReasons) {
    if (r.wire == text) return r.reason;
  }
  return unknown;
}

AutofixReason AutofixReason::parse(const json::Json* value) { return parse(AutofixJson::_str(value)); }

std::string_view AutofixReason::wire() const { return kReasons[static_cast<std::size_t>(_value)].wire; }

std::string_view AutofixReason::name() const { return kReasons[static_cast<std::size_t>(_value)].name; }

std::string toString(AutofixReason reason) { return "AutofixReason." + std::string(reason.name()); }

}  // namespace korvel::app
