/*
 * Reduces a failure text, a signed envelope or a service id to one short value for a report. The
 * text classifiers try their patterns in a fixed order and the first hit decides. The port lookups
 * go through their sources in turn, asking DraxoEnrolledPorts and MyAPI for what is known of the
 * service. The only state held here is the set of compiled patterns, each built on first use.
 */
#include "app/services/draxo/facts/draxo_attempt_facts.h"

#include <regex>

#include "app/services/api/my_api.h"
#include "app/services/draxo/backend/draxo_enrolled_ports.h"
#include "app/services/draxo/envelope/draxo_envelope_payload.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The pattern must have a capture group, as group 1 is what comes back. The search may hit
// anywhere in the text unless the pattern anchors itself.
std::optional<std::string> firstGroup(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return std::nullopt;
  return match[1].str();
}

std::optional<int> portNumber(std::string_view text) {
  const std::optional<std::uint64_t> value = text::wholeNumber(text);
  // The range is checked on the 64-bit value before the cast, so 65537 gives none instead of
  // ending up as some other number.
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::string DraxoAttemptFacts::errorCode(std::string_view input) {
  static const std::regex kCarrier("carrier failure: ([a-z0-9_]{1,32})");
  static const std::regex kRetry("DRAXO_RETRY_NETWORK:([a-z0-9_]{1,32})");
  // The core's code texts: "draxo error 7", now followed by the code's name and what it is
  // about ("draxo error 7 (LimitExceeded): ..."); stored reports may hold the number in
  // parentheses ("draxo error (7)"). A number of five digits or more is no code of ours.
  static const std::regex kCoreError(R"(draxo error \(?(\d{1,4})(?!\d))");
  // A leading capital token of 4 to 48 characters that must end at the text's end, a colon, a
  // space or "(": "BRIDGE_DOWN: x" gives "bridge_down", while "Bridge down" does not match.
  static const std::regex kToken(R"(^([A-Z][A-Z0-9_]{3,47})(?:$|[:\s(]))");
  const std::string text(text::trim(input));
  if (text.empty()) return "other";
  // The checks up to the token must stay ahead of it: "DRAXO_RETRY_NETWORK:dns" is also a valid
  // token and would otherwise be reported as "draxo_retry_network", losing the category.
  if (std::optional<std::string> category = firstGroup(text, kCarrier)) return "carrier_" + *category;
  if (std::optional<std::string> category = firstGroup(text, kRetry)) return "carrier_" + *category;
  if (contains(text, "DRAXO_START_TIMEOUT")) return "start_timeout";
  if (std::optional<std::string> digits = firstGroup(text, kCoreError)) return "draxo_error_" + *digits;
  if (contains(text, "native bridge returned false")) return "bridge_false";
  if (std::optional<std::string> token = firstGroup(text, kToken)) return text::asciiLower(*token);
  if (contains(text, "ROUTES_NOT_APPLIED")) return "routes_not_applied";
  if (contains(text::asciiLower(text), "timeout") || contains(text, "deadline exceeded")) return "timeout";
  return "other";
}

std::optional<std::string> DraxoAttemptFacts::sshSilentCut(std::string_view input) {
  static const std::regex kCut(R"(ssh_cut: (silent|answered)\b)");
  const std::optional<std::string> how = firstGroup(std::string(input), kCut);
  if (!how) return std::nullopt;
  return *how == "silent" ? "silent" : "answered_then_silent";
}

std::string DraxoAttemptFacts::portChoice(const std::string& serviceId) {
  const std::optional<std::string> override = MyAPI::draxoPortOverride(serviceId);
  const std::string_view value = override ? text::trim(*override) : std::string_view();
  // A missing and a blank override both arrive here as an empty view. The comparison is by text,
  // not by number, so "022" counts as "fallback".
  if (value.empty() || value == "22") return "22";
  return value == "auto" ? "auto" : "fallback";
}

std::optional<int> DraxoAttemptFacts::endpointPort(std::string_view envelope) {
  const std::optional<json::Json> payload = draxoEnvelopePayload(envelope);
  if (!payload) return std::nullopt;
  return draxoEndpointPort(*payload);
}

int DraxoAttemptFacts::port(const std::string& envelope, const std::string& serviceId) {
  if (const std::optional<int> fromProfile = endpointPort(envelope)) return *fromProfile;
  if (const std::optional<int> enrolled = DraxoEnrolledPorts::port(serviceId)) return *enrolled;
  const std::optional<std::string> override = MyAPI::draxoPortOverride(serviceId);
  if (!override) return 0;
  // An override that is no port number, such as "auto" or 70000, gives 0, just like no override.
  return portNumber(text::trim(*override)).value_or(0);
}

}  // namespace korvel::app
