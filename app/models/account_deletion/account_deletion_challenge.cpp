/*
 * Checks the backend's answer to a challenge start before its address is opened in a browser.
 * fromJson tests the fields one by one and gives up at the first that does not fit, then hands the
 * launch address and the id it has just checked to launchUriFor. That function ties the address to
 * this one challenge and to the API's own origin. A challenge is built only when all of this
 * holds, so callers never see a half-filled one.
 */
#include "app/models/account_deletion/account_deletion_challenge.h"

#include "lib/json/members.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

bool sameOrigin(const text::Url& a, const text::Url& b) {
  return a.schemeLower() == b.schemeLower() && a.hostLower() == b.hostLower() &&
         a.effectivePort() == b.effectivePort();
}

}  // namespace

bool isUrlSafeToken43(std::string_view text) {
  if (text.size() != 43) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The prefix test must come first, since substr(4) throws on a text shorter than four characters.
// A valid id is 47 characters long, 4 + 43.
bool isChallengeId(std::string_view text) { return text.starts_with("p05_") && isUrlSafeToken43(text.substr(4)); }

std::optional<std::string> launchUriFor(std::string_view launchUrl, std::string_view challengeId,
                                        std::string_view apiBase) {
  // The reference is checked as it was sent, before resolving, because afterwards an absolute
  // address on the same origin would look no different from a relative one.
  const std::optional<text::Url> reference = text::Url::parseReference(launchUrl);
  if (!reference || !reference->scheme().empty() || reference->hasAuthority()) return std::nullopt;
  if (reference->userInfo() || reference->fragment()) return std::nullopt;
  if (reference->path() != AccountDeletionChallenge::kBrowserPath) return std::nullopt;
  if (!reference->query()) return std::nullopt;
  const auto fields = text::queryFields(*reference->query());
  // Asking for exactly one field also refuses a repeated "challenge_id" and any extra parameter.
  if (fields.size() != 1 || fields[0].first != "challenge_id" || fields[0].second != challengeId) return std::nullopt;

  const std::optional<text::Url> base = text::Url::parse(apiBase);
  if (!base || base->schemeLower() != "https" || base->host().empty() || base->userInfo()) return std::nullopt;
  const std::optional<text::Url> resolved = base->resolve(launchUrl);
  if (!resolved || !sameOrigin(*resolved, *base)) return std::nullopt;
  return resolved->text();
}

std::optional<AccountDeletionChallenge> AccountDeletionChallenge::fromJson(const json::Json& data, bool enrollment,
                                                                          std::string_view apiBase) {
  if (!data.is_object()) return std::nullopt;
  const json::Json* id = json::anyMember(data, "challenge_id");
  if (!id || !id->is_string() || !isChallengeId(id->get_ref<const std::string&>())) return std::nullopt;
  const json::Json* expires = json::anyMember(data, "expires_in");
  if (!expires || !expires->is_number_integer()) return std::nullopt;
  const long long seconds = expires->get<long long>();
  // The range is tested on the wide type, so the later cast to int cannot change the value. 0 and
  // 301 are both refused.
  if (seconds < 1 || seconds > 300) return std::nullopt;
  const std::string_view purpose = enrollment ? kEnrollPurpose : kDeletePurpose;
  if (!json::isText(json::anyMember(data, "purpose"), purpose)) return std::nullopt;
  const json::Json* codeRequired = json::anyMember(data, "email_code_required");
  // An enrolment must ask for the e-mailed code and a deletion must not, so the flag has to equal
  // enrollment.
  if (!codeRequired || !codeRequired->is_boolean() || codeRequired->get<bool>() != enrollment) return std::nullopt;
  if (!json::isText(json::anyMember(data, "proof"), "new_provider_authorization_response")) return std::nullopt;
  const json::Json* launch = json::anyMember(data, "launch_url");
  if (!launch || !launch->is_string()) return std::nullopt;

  AccountDeletionChallenge challenge;
  challenge.challengeId = id->get<std::string>();
  const std::optional<std::string> uri = launchUriFor(launch->get_ref<const std::string&>(), challenge.challengeId, apiBase);
  if (!uri) return std::nullopt;
  challenge.launchUri = *uri;
  challenge.purpose = std::string(purpose);
  challenge.expiresIn = static_cast<int>(seconds);
  return challenge;
}

}  // namespace korvel::app
