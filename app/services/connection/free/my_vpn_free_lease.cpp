// Whether a free service's lease has run out, so that its connect must allocate a fresh free
// session first (isFreeServiceLeaseExpired), and whether a failed start of a free service
// means the same (_isFreeLeaseEnrollmentExpired). The lease's end is the "expires_at" of the
// service's "config_json": at the top, in its "profile" object, or in the JSON (or base64url
// JSON) text of its "payload".

#include <optional>
#include <string>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

std::optional<json::Json> objectOf(std::string_view text) {
  json::Result<json::Json> parsed = json::parse(text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  return std::move(parsed).value();
}

// The text as a JSON object, or as base64url of the UTF-8 text of one (padding optional).
std::optional<json::Json> decodeJsonMap(std::string_view text) {
  if (std::optional<json::Json> direct = objectOf(text)) return direct;
  std::string normalised(text);
  for (char& c : normalised) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (normalised.size() % 4 != 0) normalised.push_back('=');
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(normalised);
  if (!bytes) return std::nullopt;
  const std::string decoded = crypto::toString(*bytes);
  if (!text::isValidUtf8(decoded)) return std::nullopt;
  return objectOf(decoded);
}

std::optional<std::string> textMember(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> leaseEnd(const json::Json& map) {
  if (std::optional<std::string> end = textMember(map, "expires_at")) return end;
  if (auto profile = map.find("profile"); profile != map.end() && profile->is_object()) {
    if (std::optional<std::string> end = textMember(*profile, "expires_at")) return end;
  }
  if (std::optional<std::string> payload = textMember(map, "payload")) {
    if (std::optional<json::Json> inner = decodeJsonMap(*payload)) return textMember(*inner, "expires_at");
  }
  return std::nullopt;
}

}  // namespace

bool MyVPN::isFreeServiceLeaseExpired(const ActiveService& service) {
  if (!service.isFree()) return false;
  if (service.id() == "free:saved") return true;
  if (service.enrollmentRequired()) return true;
  std::optional<std::string> configText;
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    const std::optional<std::string> artefact = entry.firstArtefactByKeys({"config_json"});
    if (artefact && !text::trimUnicodeSpace(*artefact).empty()) {
      configText = std::string(text::trimUnicodeSpace(*artefact));
      break;
    }
  }
  if (!configText) return true;
  const std::optional<json::Json> map = decodeJsonMap(*configText);
  if (!map) return false;
  const std::optional<std::string> end = leaseEnd(*map);
  if (!end || end->empty()) return false;
  const std::optional<time::MicroTime> at = time::parseIso8601(*end);
  const std::optional<time::WallTime> moment = at ? time::toWallTime(*at) : std::nullopt;
  if (!moment) return false;
  return *moment <= my_vpn::wallNow();
}

bool MyVPN::_isFreeLeaseEnrollmentExpired(const std::optional<std::string>& detail, ConnectResultReason reason) {
  if (reason == ConnectResultReason::superseded || reason == ConnectResultReason::platformRejected) return false;
  if (detail && !detail->empty()) {
    if (detail->find("DRAXO enrollment failed") != std::string::npos) {
      for (const char* status : {"(HTTP 403)", "(HTTP 404)", "(HTTP 410)"}) {
        if (detail->find(status) != std::string::npos) return true;
      }
    }
    const std::string lower = text::asciiLower(*detail);
    for (const char* word : {"expired", "profile_invalid", "free_unavailable"}) {
      if (lower.find(word) != std::string::npos) return true;
    }
  }
  return reason == ConnectResultReason::invalidConfig || reason == ConnectResultReason::timeout ||
         reason == ConnectResultReason::unknown;
}

}  // namespace korvel::app
