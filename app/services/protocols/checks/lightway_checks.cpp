// Lightway client configurations: "key: value" lines with exactly the keys server, mode,
// user and password, and a CA certificate artefact beside them. The kind does not run on
// this platform; the check decides whether a service counts as configured for it.

#include <map>

#include "app/services/protocols/checks/wireguard_text.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {
namespace {

// A value, unquoted: quoted values need the same quote at both ends and something between.
std::optional<std::string_view> lightwayValue(std::string_view value) {
  if (value.starts_with('"') || value.starts_with('\'')) {
    if (value.size() < 2 || value.back() != value.front()) return std::nullopt;
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (inner.empty()) return std::nullopt;
    return inner;
  }
  if (value.empty() || value.ends_with('"') || value.ends_with('\'')) return std::nullopt;
  return value;
}

}  // namespace

bool VPNProtocolFactory::_isValidLightwayConfig(MaybeText text) {
  if (_isBlank(text)) return false;
  std::map<std::string, std::string> values;
  bool refused = false;
  wireguard_text::forEachLine(*text, [&](std::string_view raw) {
    const std::string_view line = text::trimUnicodeSpace(raw);
    if (refused || line.empty() || line.front() == '#') return;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon == line.size() - 1) {
      refused = true;
      return;
    }
    std::string key = text::unicodeTrimmedAsciiLower(line.substr(0, colon));
    const std::optional<std::string_view> value = lightwayValue(text::trimUnicodeSpace(line.substr(colon + 1)));
    const bool known = key == "server" || key == "mode" || key == "user" || key == "password";
    if (!known || values.count(key) || !value) {
      refused = true;
      return;
    }
    values.emplace(std::move(key), std::string(*value));
  });
  if (refused || values.size() != 4) return false;
  return _isValidEndpoint(values["server"]) && text::asciiLower(values["mode"]) == "udp" && !_isBlank(values["user"]) &&
         !_isBlank(values["password"]);
}

std::optional<std::string> VPNProtocolFactory::_validatedLightwayConfig(const ServiceProtocol& entry) {
  if (entry.effectiveClientProtocol() != "lightway") return std::nullopt;
  const std::optional<std::string> config =
      _artifactText(entry.firstExportableArtifactByKinds({"client_config_yaml", "client_yaml"}));
  if (!config || !_isValidLightwayConfig(*config)) return std::nullopt;
  const std::optional<std::string> ca =
      _artifactText(entry.firstExportableArtifactByKinds({"ca_certificate", "ca_cert", "ca_crt"}));
  if (!ca || !_isValidPemCertificate(*ca)) return std::nullopt;
  return config;
}

}  // namespace korvel::app
