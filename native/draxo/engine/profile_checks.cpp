#include "native/draxo/engine/profile_checks.h"

#include <algorithm>
#include <sstream>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/profile/profile_clock_hint.h"
#include "native/draxo/start/profile_verify.h"

namespace korvel::core::engine {
namespace {

constexpr std::size_t kShapePrefixBytes = 24;

// A text in double quotes with the escapes JSON strings use; bytes that are not UTF-8 show
// as U+FFFD.
std::string quotedText(std::string_view text) {
  json::Result<std::string> out = json::writeCompact(json::Json(std::string(text)), json::Utf8Policy::ReplaceInvalid);
  return out ? *out : std::string("\"\"");
}

std::string decoderMessage(const json::Error& error) {
  std::ostringstream out;
  out << error;
  return out.str();
}

// The node address a profile endpoint field adds. The verifier admits IP literals only, so
// the core never asks a resolver where the tunnel goes; a name would be refused here.
runtime::Error addCarrier(std::vector<std::string>& carriers, const std::string& host) {
  if (host.empty()) return {};
  std::optional<netstack::IpAddress> address = netstack::IpAddress::parse(host);
  if (!address) {
    return runtime::Error::make(runtime::ErrorKind::noSuchHost)
        .wrap("draxo: resolve node " + quotedText(host));
  }
  std::string text = address->toString();
  if (std::find(carriers.begin(), carriers.end(), text) == carriers.end()) carriers.push_back(std::move(text));
  return {};
}

runtime::Result<std::shared_ptr<const draxo::Profile>> verified(std::string_view envelope, std::string_view roots,
                                                                time::WallTime now) {
  auto profile = start::verify(envelope, roots, now);
  if (profile) return profile;
  runtime::Error cause = profile.error();
  std::string text = "draxo: profile rejected: " + cause.message() + " (envelope " + std::to_string(envelope.size()) +
                     " bytes " + shape(envelope) + ", roots " + std::to_string(roots.size()) + " bytes " +
                     shape(roots) + ")" + clockHint(envelope, now);
  return runtime::Error::wrapping(cause, std::move(text));
}

}  // namespace

runtime::Result<Settings> profileSettings(std::string_view envelope, std::string_view roots, time::WallTime now) {
  auto profile = verified(envelope, roots, now);
  if (!profile) return profile.error();
  const draxo::Profile& p = **profile;
  Settings settings;
  settings.TunnelIPv6 = p.TunnelIPv6;
  settings.MTU = p.MTU;
  settings.DNS = p.DNS;
  if (runtime::Error err = addCarrier(settings.Carriers, p.Endpoint.Host)) return err;
  if (runtime::Error err = addCarrier(settings.Carriers, p.Endpoint.IPv6)) return err;
  if (settings.Carriers.empty()) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "draxo: profile names no node address");
  }
  return settings;
}

runtime::Result<ProfileFacts> profileFacts(std::string_view envelope, std::string_view roots, time::WallTime now) {
  auto settings = profileSettings(envelope, roots, now);
  if (!settings) return settings.error();
  auto profile = verified(envelope, roots, now);
  if (!profile) return profile.error();
  const draxo::Profile& p = **profile;
  ProfileFacts facts;
  facts.DeviceID = p.DeviceID;
  facts.PublicKey = p.Credential.PublicKey;
  facts.TunnelIPv6 = p.TunnelIPv6;
  facts.Carriers = settings->Carriers;
  facts.ExpiresAt = p.ExpiresAt;
  facts.RoutingSHA256 = p.RoutingSHA256;
  return facts;
}

std::string shape(std::string_view value) {
  json::Result<json::Json> parsed = json::parseStrict(value);
  if (!parsed || !parsed->is_object()) {
    std::string message = parsed ? std::string("value is not an object") : decoderMessage(parsed.error());
    return "(not JSON: " + message + ", starts " + quotedText(value.substr(0, kShapePrefixBytes)) + ")";
  }
  std::vector<std::string> keys;
  for (const auto& [key, member] : parsed->items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  std::string out = "keys=[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ' ';
    out += keys[i];
  }
  return out + "]";
}

std::string clockHint(std::string_view envelope, time::WallTime now) {
  json::Result<json::Json> outer = json::parseStrict(envelope);
  if (!outer || !outer->is_object()) return {};
  auto payload = outer->find("payload");
  if (payload == outer->end() || !payload->is_string()) return {};
  std::optional<crypto::Bytes> bytes = crypto::base64Decode(payload->get_ref<const std::string&>());
  if (!bytes) return {};
  json::Result<json::Json> inner =
      json::parseStrict(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!inner || !inner->is_object()) return {};
  auto expires = inner->find("expires_at");
  if (expires == inner->end() || !expires->is_string()) return {};
  std::optional<time::WallTime> expiresAt = time::parseRfc3339(expires->get_ref<const std::string&>());
  if (!expiresAt) return {};
  return draxo::profileClockHint(*expiresAt, now);
}

}  // namespace korvel::core::engine
