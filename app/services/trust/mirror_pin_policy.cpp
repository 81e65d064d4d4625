#include "app/services/trust/mirror_pin_policy.h"

#include <regex>

#include "app/services/trust/spki_pin.h"
#include "app/services/trust/trust_settings.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

bool isSubdomainLabel(const std::string& label) {
  static const std::regex pattern("^[a-z0-9][a-z0-9-]{0,62}$");
  return std::regex_match(label, pattern);
}

}  // namespace

MirrorPinPolicy::MirrorPinPolicy(MirrorPinSettings settings) : _settings(std::move(settings)) {
  if (_settings.pins.empty()) {
    for (std::string_view pin : kBuiltInMirrorPins) _settings.pins.emplace_back(pin);
  }
}

bool MirrorPinPolicy::isMirrorSubdomain(std::string_view host) const {
  const std::string lower = text::asciiLower(host);
  for (const std::string& parent : _settings.parentDomains) {
    if (parent.empty()) continue;
    const std::string suffix = "." + text::asciiLower(parent);
    if (lower.size() <= suffix.size() || lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    // The first parent the host ends in decides; the rest must be one label.
    return isSubdomainLabel(lower.substr(0, lower.size() - suffix.size()));
  }
  return false;
}

bool MirrorPinPolicy::accepts(const toolkit::http::PeerCertificate& certificate, std::string_view host, int port,
                              time::WallTime now) const {
  if (port != kMirrorPinPort) return false;
  if (!isMirrorSubdomain(host)) return false;
  if (now < certificate.validFrom || now > certificate.validUntil) return false;
  const std::optional<std::string> pin = SpkiPin::sha256Base64(certificate.der);
  if (!pin) return false;
  bool matched = false;
  for (const std::string& builtIn : _settings.pins) matched = SpkiPin::samePin(*pin, builtIn) || matched;
  return matched;
}

}  // namespace korvel::app
