/*
 * Picks the translated text for a refused sharing call from its status and, for a 409, from the
 * body's error code. A result of none lets _shareRequest go on to its general texts.
 */
#include "app/services/sharing/share_status_texts.h"

#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string shareErrorCode(const json::Json& body) {
  const json::Json* code = json::presentMember(body, "error_code");
  return code == nullptr ? std::string() : json::valueText(*code);
}

std::optional<std::string> claimStatusMessage(int status, const json::Json& body) {
  switch (status) {
    case 403:
      return MyAPI::tr("accept_email_mismatch");
    case 404:
      return MyAPI::tr("accept_invalid");
    case 410:
      return MyAPI::tr("accept_expired");
    case 409: {
      const std::string code = shareErrorCode(body);
      // The order decides when a code matches both tests: "already_own" gives "accept_own". The
      // match is case-sensitive, and a missing code is empty and ends at "accept_limit".
      if (contains(code, "self") || contains(code, "own")) return MyAPI::tr("accept_own");
      if (contains(code, "exists") || contains(code, "already")) return MyAPI::tr("accept_already");
      return MyAPI::tr("accept_limit");
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> shareInviteStatusMessage(int status, const json::Json& body) {
  if (status != 409) return std::nullopt;
  // Compared whole, unlike the claim codes: a longer code that merely contains "share_limit" gives
  // "share_service_inactive".
  return MyAPI::tr(shareErrorCode(body) == "share_limit" ? "share_limit_reached" : "share_service_inactive");
}

}  // namespace korvel::app
