#include "native/draxo/engine/profile_checks.h"

#include <algorithm>
#include <sstream>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/text/excerpt.h"
#include "lib/text/utf8.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/profile/profile_clock_hint.h"
#include "native/draxo/start/profile_verify.h"

namespace korvel::core::engine {
namespace {

constexpr std::size_t kShapePrefixBytes = 24;
// The most member names a shape lists (each as an excerpt): an envelope is outside input.
constexpr std::size_t kShapeKeys = 16;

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

// The shape of a value already read (one read serves the shape and the clock hint, since
// the value may be a 16 MiB envelope).
std::string shapeOf(std::string_view value, const json::Result<json::Json>& parsed) {
  if (!parsed || !parsed->is_object()) {
    std::string message = parsed ? std::string("value is not an object") : decoderMessage(parsed.error());
    return "(not JSON: " + message + ", starts " + quotedText(text::utf8PrefixWithin(value, kShapePrefixBytes)) +
           ")";
  }
  std::vector<std::string> keys;
  for (const auto& [key, member] : parsed->items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  std::string out = "keys=[";
  for (std::size_t i = 0; i < keys.size() && i < kShapeKeys; ++i) {
    if (i > 0) out += ' ';
    out += text::excerpt(keys[i]);
  }
  if (keys.size() > kShapeKeys) out += " \u2026 " + std::to_string(keys.size()) + " keys";
  return out + "]";
}

std::string clockHintOf(const json::Result<json::Json>& outer, time::WallTime now) {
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

// The node address a profile endpoint field adds. The verifier admits IP literals only, so
// the core never asks a resolver where the tunnel goes; a name would be refused here.
runtime::Error addCarrier(std::vector<std::string>& carriers, const std::string& host) {
  if (host.empty()) return {};
  std::optional<netstack::IpAddress> address = netstack::IpAddress::parse(host);
  if (!address) {
    return runtime::Error::make(runtime::ErrorKind::noSuchHost)
        .wrap("draxo: resolve node " + quotedText(text::excerpt(host)));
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
  const json::Result<json::Json> document = json::parseStrict(envelope);
  std::string text = "draxo: profile rejected: " + cause.message() + " (envelope " + std::to_string(envelope.size()) +
                     " bytes " + shapeOf(envelope, document) + ", roots " + std::to_string(roots.size()) +
                     " bytes " + shape(roots) + ")" + clockHintOf(document, now);
  return runtime::Error::wrapping(cause, std::move(text));
}

runtime::Result<Settings> settingsOf(const draxo::Profile& p) {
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

}  // namespace

runtime::Result<Settings> profileSettings(std::string_view envelope, std::string_view roots, time::WallTime now) {
  auto profile = verified(envelope, roots, now);
  if (!profile) return profile.error();
  return settingsOf(**profile);
}

runtime::Result<ProfileFacts> profileFacts(std::string_view envelope, std::string_view roots, time::WallTime now) {
  auto profile = verified(envelope, roots, now);
  if (!profile) return profile.error();
  const draxo::Profile& p = **profile;
  auto settings = settingsOf(p);
  if (!settings) return settings.error();
  ProfileFacts facts;
  facts.DeviceID = p.DeviceID;
  facts.PublicKey = p.Credential.PublicKey;
  facts.TunnelIPv6 = p.TunnelIPv6;
  facts.Carriers = settings->Carriers;
  facts.ExpiresAt = p.ExpiresAt;
  facts.RoutingSHA256 = p.RoutingSHA256;
  return facts;
}

std::string shape(std::string_view value) { return shapeOf(value, json::parseStrict(value)); }

std::string clockHint(std::string_view envelope, time::WallTime now) {
  return clockHintOf(json::parseStrict(envelope), now);
}

}  // namespace korvel::core::engine
