#include "app/services/caches/credential_rule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

constexpr std::array<std::string_view, 13> kCredentialNames = {
    "config_base64", "qr_base64", "artefacts", "client_artifact_bundle", "config", "config_json", "private_key",
    "preshared_key", "password", "secret", "token", "uuid", "seed"};

bool empty(const json::Json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()) ||
         ((value.is_object() || value.is_array()) && value.empty());
}

bool isCredentialName(std::string_view name) {
  const std::string key = text::asciiLower(name);
  const std::string_view k(key);
  return std::find(kCredentialNames.begin(), kCredentialNames.end(), k) != kCredentialNames.end() ||
         k.find("private") != std::string_view::npos || k.find("secret") != std::string_view::npos ||
         k.ends_with("_conf") || k.ends_with("_key");
}

}  // namespace

bool carriesCredentials(const json::Json& value) {
  if (value.is_array()) {
    return std::any_of(value.begin(), value.end(), [](const json::Json& element) { return carriesCredentials(element); });
  }
  if (!value.is_object()) return false;
  for (const auto& [key, member] : value.items()) {
    if (isCredentialName(key) && !empty(member)) return true;
    if (carriesCredentials(member)) return true;
  }
  return false;
}

}  // namespace korvel::app
