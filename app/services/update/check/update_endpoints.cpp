/*
 * Turns the configured bucket and mirror origins into the ordered list of addresses to try, and
 * tells by host name which of the two an address belongs to. The mirror mapping feeds the
 * candidate list, while the source label repeats only its host comparison. All of it reads one
 * settings object, which current() exposes and set() overwrites.
 */
#include "app/services/update/check/update_endpoints.h"

#include <algorithm>

#include "app/services/api_base/api_host_settings.h"
#include "app/services/update/manifest/release_signature.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

UpdateEndpoints& slot() {
  static auto* endpoints = new UpdateEndpoints();
  return *endpoints;
}

std::string trimmedOrigin(std::string origin) {
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

}  // namespace

std::string UpdateEndpoints::manifestUri() const { return trimmedOrigin(bucketOrigin) + std::string(kManifestPath); }

std::optional<std::string> UpdateEndpoints::mirrorOf(std::string_view address) const {
  const std::optional<text::Url> url = text::Url::parse(address);
  const std::optional<text::Url> bucket = text::Url::parse(bucketOrigin);
  if (!url || !bucket || url->schemeLower() != "https" || url->hostLower() != bucket->hostLower()) return std::nullopt;
  std::string out = trimmedOrigin(mirrorOrigin) + std::string(kMirrorPrefix) + url->path();
  if (url->query()) out += "?" + *url->query();
  return out;
}

std::vector<std::string> UpdateEndpoints::candidates(const std::vector<std::string>& addresses,
                                                     bool preferMirror) const {
  std::vector<std::string> direct;
  std::vector<std::string> mirrors;
  for (const std::string& address : addresses) {
    direct.push_back(address);
    if (std::optional<std::string> mirror = mirrorOf(address)) mirrors.push_back(*mirror);
  }
  // For A on the bucket and B elsewhere, only A has a mirror M: the order is A, B, M, or M, A, B
  // when the mirror is preferred.
  std::vector<std::string> ordered = preferMirror ? mirrors : direct;
  const std::vector<std::string>& second = preferMirror ? direct : mirrors;
  ordered.insert(ordered.end(), second.begin(), second.end());
  std::vector<std::string> unique;
  for (std::string& address : ordered) {
    if (std::find(unique.begin(), unique.end(), address) == unique.end()) unique.push_back(std::move(address));
  }
  return unique;
}

std::string UpdateEndpoints::sourceOf(std::string_view address) const {
  const std::optional<text::Url> url = text::Url::parse(address);
  const std::optional<text::Url> bucket = text::Url::parse(bucketOrigin);
  // The scheme is not looked at, unlike in mirrorOf(), and an address that cannot be parsed is
  // labelled "mirror".
  return url && bucket && url->hostLower() == bucket->hostLower() ? "bucket" : "mirror";
}

const std::string& UpdateEndpoints::publicKey() const {
  return trustedPublicKey.empty() ? ReleaseSignature::builtInPublicKey() : trustedPublicKey;
}

bool UpdateEndpoints::onSiteMirror(std::string_view siteBase) {
  const std::optional<text::Url> url = text::Url::parse(siteBase);
  const std::string domain = ApiHostSettings{}.siteMirrorDomain;
  if (!url || domain.empty()) return false;
  const std::string& host = url->hostLower();
  return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
}

const UpdateEndpoints& UpdateEndpoints::current() { return slot(); }

// Assigns in place, so a reference taken earlier from current() stays valid and shows the new
// values.
void UpdateEndpoints::set(UpdateEndpoints endpoints) { slot() = std::move(endpoints); }

}  // namespace korvel::app
