/*
 * Turns a failure text into a translation key by a chain of checks in which the first match wins.
 * Fixed prefixes and phrases come first, then the refusal and start problem parsers, which bring
 * their own keys. forService is a separate second step that takes the key found and swaps a few of
 * them for shared or free services.
 */
#include "app/services/draxo/failure/draxo_customer_message.h"

#include <array>

#include "app/services/draxo/failure/draxo_start_problem.h"
#include "app/services/draxo/failure/draxo_refusal.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Looked for anywhere in the text, whereas the policy texts below must open it.
constexpr std::array<std::string_view, 3> kCorporateRevoked{"Corporate access revoked", "Corporate device revoked",
                                                            "VPN is not assigned to this employee"};
constexpr std::array<std::string_view, 4> kCompanyPolicy{
    "Company access or routing policy is unavailable", "Company activity notice was not accepted",
    "Company protocol policy could not be verified", "This protocol is disabled by company policy"};

}  // namespace

std::optional<std::string> DraxoCustomerMessage::profileRejectedKey(std::string_view text) {
  if (!contains(text, "draxo: profile rejected:")) return std::nullopt;
  // Once the marker is present there is always a key, so in keyFor such a text never reaches the
  // later checks.
  return contains(text, "check the system clock") ? "draxo_clock_skew" : "draxo_start_server_refused";
}

bool DraxoCustomerMessage::adapterBusy(std::string_view text) {
  const std::string lower = text::asciiLower(text);
  // Both phrases are written in lower case because they are compared with the lowered text; a
  // capital letter in them would never match.
  return lower.starts_with("draxo: create wintun adapter:") && contains(lower, "device installation mutex");
}

std::optional<std::string> DraxoCustomerMessage::keyFor(std::string_view text) {
  if (text.starts_with("DRAXO_CLOCK_SKEW:")) return "draxo_clock_skew";
  // Both parts are required: a rejection without "clock_skew=" goes on to the checks below.
  if (contains(text, "DRAXO profile or identity rejected") && contains(text, "clock_skew=")) return "draxo_clock_skew";
  if (std::optional<std::string> rejected = profileRejectedKey(text)) return rejected;
  if (text.starts_with("CORPORATE_DEVICE_REVOKED:")) return "corporate_device_revoked";
  if (contains(text, "DRAXO_DEVICE_KEY_UNAVAILABLE")) return "autofix_body_device_key";
  if (adapterBusy(text)) return "windows_adapter_busy";
  for (const std::string_view part : kCorporateRevoked) {
    if (contains(text, part)) return "corporate_device_revoked";
  }
  for (const std::string_view prefix : kCompanyPolicy) {
    if (text.starts_with(prefix)) return "business_error_generic";
  }
  if (const std::optional<DraxoRefusal> refusal = refusalInText(text)) {
    return std::string(draxoRefusalMessageKey(*refusal));
  }
  if (const std::optional<DraxoStartProblem> problem = DraxoStartProblem::coded(text)) {
    return std::string(problem->messageKey());
  }
  return std::nullopt;
}

std::string DraxoCustomerMessage::forService(const std::string& key, const ActiveService& service) {
  if (!service.isShared() && !service.isFree()) return key;
  if (key == "draxo_start_timeout")
    return service.isShared() ? "draxo_start_timeout_shared" : "draxo_start_timeout_free";
  if (key == "draxo_start_declined") return "draxo_start_declined_draxo_only";
  if (key == "draxo_node_not_ready") return "draxo_node_not_ready_draxo_only";
  if (key == "draxo_native_unavailable") return "draxo_native_unavailable_draxo_only";
  return key;
}

}  // namespace korvel::app
