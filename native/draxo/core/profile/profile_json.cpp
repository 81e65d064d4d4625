// The JSON of the envelope and the profile: decoding from a strictly read document and the
// documents the signer writes.

#include <utility>

#include "lib/json/writer.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/wire/json_members.h"
#include "native/draxo/core/profile/profile.h"

namespace korvel::core::draxo {
namespace {

// Walks the members of one record, keeping the first failure.
class RecordReader {
 public:
  // A null document is no error: every member then counts as absent and the record keeps its
  // defaults. Any other non-object sets the first error here, before a member is read, so that is
  // the error result() returns.
  RecordReader(const json::Json& document, std::string_view record) : _document(document), _record(record) {
    if (!_document.is_null() && !_document.is_object()) _first = recordTypeError(_document, _record);
  }

  // The member's value when it is present and not null.
  const json::Json* find(std::string_view key) const {
    if (!_document.is_object()) return nullptr;
    const auto found = _document.find(key);
    // Null is treated like an absent key, so the destination keeps the value it had: "mtu":null
    // leaves MTU at 0.
    if (found == _document.end() || found->is_null()) return nullptr;
    // The pointer leads into the document itself and holds no copy, so it is good only while the
    // document lives unchanged.
    return &*found;
  }

  template <class Value>
  void member(std::string_view key, Value& out) {
    // A failure does not stop the walk. Later members are still decoded, so after an error the
    // record may be partly filled and must not be used.
    if (const json::Json* value = find(key)) keep(decodeMember(*value, key, _record, out));
  }

  // The first failure wins, which makes the order of the calls in each decoder decide which of
  // several bad members is reported.
  void keep(runtime::Error err) {
    if (err && !_first) _first = std::move(err);
  }

  std::string_view record() const { return _record; }
  // Moves the error out, so it is the last call on a reader.
  runtime::Error result() { return std::move(_first); }

 private:
  // Held by reference: the document has to outlive the reader, and so does the text behind the
  // record name, for which the callers pass literals.
  const json::Json& _document;
  std::string_view _record;
  runtime::Error _first;
};

// Members that are missing keep their defaults, and the verifier relies on this: a further node
// with port 0 or an empty user name takes the primary node's value, while a primary node with port
// 0 is refused.
runtime::Error decodeRecord(const json::Json& document, ProfileEndpoint& dst) {
  RecordReader reader(document, "profile endpoint");
  reader.member("host", dst.Host);
  reader.member("ipv6", dst.IPv6);
  reader.member("port", dst.Port);
  reader.member("username", dst.Username);
  reader.member("host_key", dst.HostKey);
  return reader.result();
}

runtime::Error decodeRecord(const json::Json& document, Credential& dst) {
  RecordReader reader(document, "credential");
  reader.member("key_id", dst.KeyID);
  reader.member("public_key", dst.PublicKey);
  return reader.result();
}

runtime::Error decodeRecord(const json::Json& document, FreeProfilePolicy& dst) {
  RecordReader reader(document, "free policy");
  reader.member("mandatory", dst.Mandatory);
  reader.member("country_code", dst.CountryCode);
  reader.member("rules_version", dst.RulesVersion);
  reader.member("domains", dst.Domains);
  reader.member("rate_kbps", dst.RateKbps);
  reader.member("max_locations", dst.MaxLocations);
  reader.member("selected_city_ids", dst.SelectedCityIDs);
  reader.member("default_exit_city_id", dst.DefaultExitCityID);
  return reader.result();
}

runtime::Error decodeEndpoints(const json::Json& value, std::vector<ProfileEndpoint>& dst) {
  if (!value.is_array()) return memberTypeError(value, "list", "endpoints", "profile");
  // Decoding goes into a local list, so dst is replaced only when every element has been read. A
  // null element gives a default endpoint without an error; its empty host is refused later, by
  // checkEndpoints.
  std::vector<ProfileEndpoint> endpoints(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Unlike the members of a record, the list stops at its first bad element.
    if (auto err = decodeRecord(value[i], endpoints[i])) return err;
  }
  dst = std::move(endpoints);
  return {};
}

// Writes dst only on success; a value of the wrong type and a text that does not parse both leave
// the earlier time in place.
runtime::Error decodeTime(const json::Json& value, std::string_view key, time::WallTime& dst) {
  if (!value.is_string()) return memberTypeError(value, "RFC 3339 time", key, "profile");
  const std::optional<time::WallTime> at = time::parseRfc3339(value.get_ref<const std::string&>());
  if (!at) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                "json: the member \"" + std::string(key) + "\" of the profile is no RFC 3339 time");
  }
  dst = *at;
  return {};
}

std::string compact(const json::Json& document) {
  // Texts that are not UTF-8 are written with replacement characters, so this cannot fail.
  auto text = json::writeCompact(document, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

}  // namespace

runtime::Error decodeJson(const json::Json& document, ProfileEnvelope& dst) {
  RecordReader reader(document, "profile envelope");
  reader.member("routing", dst.Routing);
  reader.member("schema_version", dst.SchemaVersion);
  reader.member("key_id", dst.KeyID);
  reader.member("payload", dst.Payload);
  reader.member("signature", dst.Signature);
  return reader.result();
}

// Routing and the verified mark are not touched here, because neither is in the payload.
// VerifyProfile sets them after its own checks, so a profile that was merely decoded stays
// unverified.
runtime::Error decodeJson(const json::Json& document, Profile& dst) {
  RecordReader reader(document, "profile");
  reader.member("profile_type", dst.ProfileType);
  reader.member("free_session_id", dst.FreeSessionID);
  if (const json::Json* policy = reader.find("free_policy")) {
    // Presence itself carries meaning: an empty object gives a policy full of defaults, while null
    // or a missing key leaves the optional empty. The policy is stored even when its decoding
    // failed, which does no harm as long as callers heed the returned error.
    FreeProfilePolicy decoded;
    reader.keep(decodeRecord(*policy, decoded));
    dst.FreePolicy = std::move(decoded);
  }
  reader.member("routing_sha256", dst.RoutingSHA256);
  reader.member("protocol", dst.Protocol);
  reader.member("profile_schema_version", dst.ProfileSchemaVersion);
  reader.member("wire_major", dst.WireMajor);
  reader.member("device_id", dst.DeviceID);
  if (const json::Json* expires = reader.find("expires_at")) {
    reader.keep(decodeTime(*expires, "expires_at", dst.ExpiresAt));
  }
  if (const json::Json* endpoint = reader.find("endpoint")) reader.keep(decodeRecord(*endpoint, dst.Endpoint));
  if (const json::Json* endpoints = reader.find("endpoints")) reader.keep(decodeEndpoints(*endpoints, dst.Endpoints));
  if (const json::Json* credential = reader.find("credential")) reader.keep(decodeRecord(*credential, dst.Credential));
  reader.member("subsystem", dst.Subsystem);
  reader.member("dns", dst.DNS);
  reader.member("mtu", dst.MTU);
  reader.member("tunnel_ipv6", dst.TunnelIPv6);
  reader.member("required_features", dst.RequiredFeatures);
  return reader.result();
}

json::Json ProfileEnvelope::toJson() const {
  json::Json out = json::Json::object();
  // Reading a document without the key gives an empty string again, so leaving it out loses
  // nothing on the way back.
  if (!Routing.empty()) out["routing"] = Routing;
  out["schema_version"] = SchemaVersion;
  out["key_id"] = KeyID;
  out["payload"] = Payload;
  out["signature"] = Signature;
  return out;
}

std::string ProfileEnvelope::marshalJSON() const { return compact(toJson()); }

json::Json ProfileEndpoint::toJson() const {
  json::Json out = json::Json::object();
  out["host"] = Host;
  if (!IPv6.empty()) out["ipv6"] = IPv6;
  // Written even when it is 0, as is an empty user name below, so the gaps of a further node stay
  // visible in the document.
  out["port"] = Port;
  out["username"] = Username;
  out["host_key"] = HostKey;
  return out;
}

json::Json Credential::toJson() const { return json::Json{{"key_id", KeyID}, {"public_key", PublicKey}}; }

json::Json FreeProfilePolicy::toJson() const {
  return json::Json{{"mandatory", Mandatory},
                    {"country_code", CountryCode},
                    {"rules_version", RulesVersion},
                    {"domains", Domains},
                    {"rate_kbps", RateKbps},
                    {"max_locations", MaxLocations},
                    {"selected_city_ids", SelectedCityIDs},
                    {"default_exit_city_id", DefaultExitCityID}};
}

// The order of the assignments is the order of the text, which a test compares byte for byte. The
// verifier checks the signature over the payload bytes as received, not over a document rebuilt
// here.
json::Json Profile::toJson() const {
  json::Json out = json::Json::object();
  if (!ProfileType.empty()) out["profile_type"] = ProfileType;
  if (!FreeSessionID.empty()) out["free_session_id"] = FreeSessionID;
  // Tests the optional and not its contents, so a policy that holds only defaults is still written
  // and reads back as present.
  if (FreePolicy) out["free_policy"] = FreePolicy->toJson();
  if (!RoutingSHA256.empty()) out["routing_sha256"] = RoutingSHA256;
  out["protocol"] = Protocol;
  out["profile_schema_version"] = ProfileSchemaVersion;
  out["wire_major"] = WireMajor;
  out["device_id"] = DeviceID;
  out["expires_at"] = time::formatRfc3339(ExpiresAt);
  out["endpoint"] = Endpoint.toJson();
  if (!Endpoints.empty()) {
    json::Json endpoints = json::Json::array();
    for (const ProfileEndpoint& endpoint : Endpoints) endpoints.push_back(endpoint.toJson());
    out["endpoints"] = std::move(endpoints);
  }
  out["credential"] = Credential.toJson();
  out["subsystem"] = Subsystem;
  // The list is written even when empty, as is "required_features"; only the members guarded by a
  // condition may be missing.
  out["dns"] = DNS;
  out["mtu"] = MTU;
  if (!TunnelIPv6.empty()) out["tunnel_ipv6"] = TunnelIPv6;
  out["required_features"] = RequiredFeatures;
  return out;
}

std::string Profile::marshalJSON() const { return compact(toJson()); }

}  // namespace korvel::core::draxo
