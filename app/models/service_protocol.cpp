#include "app/models/service_protocol.h"

#include <algorithm>

#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {
namespace {

struct Defaults {
  std::optional<std::string> clientProtocol;
  std::optional<std::string> serverImplementation;
};

// The client protocol and server implementation an entry has unless it names them.
Defaults defaultsFor(std::string_view key) {
  const std::string k = text::unicodeTrimmedAsciiLower(key);
  if (k == "strongswan" || k == "strong-swan") return {"ikev2-ipsec", "strongswan"};
  if (k == "softether" || k == "softether-openvpn" || k == "soft-ether") return {"openvpn", "softether"};
  return {};
}

std::optional<std::string> textMember(const json::Json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return std::nullopt;
  return json::valueText(*it);
}

}  // namespace

ServiceProtocol ServiceProtocol::fromJson(const json::Json& entry) {
  if (!entry.is_object()) throw ServiceProtocolFormatException("a protocol entry is not a JSON object");
  ServiceProtocol p;
  if (const auto flat = entry.find("artefacts"); flat != entry.end() && flat->is_object()) {
    for (const auto& [kind, value] : flat->items()) {
      if (value.is_string()) p._artefacts.emplace_back(kind, value.get<std::string>());
    }
  }
  p._id = textMember(entry, "id");
  p._name = textMember(entry, "name").value_or("");
  p._bundle = ProtocolArtifactBundle::fromProtocolJson(entry);
  if (const auto kinds = entry.find("artefact_kinds"); kinds != entry.end() && !kinds->is_null()) {
    if (!kinds->is_array()) throw ServiceProtocolFormatException("a protocol entry's artefact_kinds is not a list");
    for (const json::Json& kind : *kinds) {
      if (kind.is_string()) p._artefactKinds.push_back(kind.get<std::string>());
    }
  }
  p._displayName = textMember(entry, "display_name");
  const Defaults defaults =
      defaultsFor(p._id && !text::trimUnicodeSpace(*p._id).empty() ? std::string_view(*p._id) : std::string_view(p._name));
  p._clientProtocol = textMember(entry, "client_protocol");
  if (!p._clientProtocol) p._clientProtocol = defaults.clientProtocol;
  p._serverImplementation = textMember(entry, "server_implementation");
  if (!p._serverImplementation) p._serverImplementation = defaults.serverImplementation;
  p._artifactContractVersion = textMember(entry, "artifact_contract_version");
  if (!p._artifactContractVersion && p._bundle) p._artifactContractVersion = p._bundle->schemaVersion();
  return p;
}

json::Json ServiceProtocol::toJson() const {
  json::Json out = json::Json::object();
  if (!_artefactKinds.empty()) out["artefact_kinds"] = _artefactKinds;
  if (_id) out["id"] = *_id;
  out["name"] = _name;
  if (_displayName) out["display_name"] = *_displayName;
  if (_clientProtocol) out["client_protocol"] = *_clientProtocol;
  if (_serverImplementation) out["server_implementation"] = *_serverImplementation;
  if (_artifactContractVersion) out["artifact_contract_version"] = *_artifactContractVersion;
  if (_bundle) out["client_artifact_bundle"] = _bundle->toJson();
  json::Json flat = json::Json::object();
  for (const auto& [kind, value] : _artefacts) flat[kind] = value;
  out["artefacts"] = std::move(flat);
  return out;
}

std::string ServiceProtocol::identifier() const {
  if (_id) {
    const std::string_view id = text::trimUnicodeSpace(*_id);
    if (!id.empty()) return std::string(id);
  }
  return std::string(text::trimUnicodeSpace(_name));
}

std::string ServiceProtocol::effectiveClientProtocol() const {
  if (_clientProtocol) {
    std::string given = text::unicodeTrimmedAsciiLower(*_clientProtocol);
    if (!given.empty()) return given;
  }
  const std::string id = identifier();
  if (std::optional<std::string> fallback = defaultsFor(id).clientProtocol) return *fallback;
  return text::asciiLower(id);
}

std::optional<std::string> ServiceProtocol::effectiveServerImplementation() const {
  if (_serverImplementation) {
    std::string given = text::unicodeTrimmedAsciiLower(*_serverImplementation);
    if (!given.empty()) return given;
  }
  return defaultsFor(identifier()).serverImplementation;
}

ArtefactMap ServiceProtocol::effectiveArtefacts() const {
  if (!_bundle) return _artefacts;
  ArtefactMap out;
  if (!_bundle->isValid()) return out;
  for (const ProtocolArtifact& a : _bundle->artifacts()) out.emplace_back(a.kind(), a.contentBase64());
  return out;
}

std::optional<std::string> ServiceProtocol::firstArtefactByKeys(const std::vector<std::string>& kinds) const {
  if (_bundle) {
    const std::optional<ProtocolArtifact> found = _bundle->firstByKinds(kinds);
    return found ? std::optional<std::string>(found->contentBase64()) : std::nullopt;
  }
  for (const std::string& kind : kinds) {
    const auto it = std::find_if(_artefacts.begin(), _artefacts.end(), [&](const auto& a) { return a.first == kind; });
    if (it != _artefacts.end() && !text::trimUnicodeSpace(it->second).empty()) return it->second;
  }
  return std::nullopt;
}

std::vector<ProtocolArtifact> ServiceProtocol::exportableArtifacts() const {
  if (_bundle) return _bundle->verifiedArtifacts();
  std::vector<ProtocolArtifact> out;
  for (const auto& [kind, value] : _artefacts) {
    std::optional<ProtocolArtifact> a = ProtocolArtifact::fromLegacy(kind, value);
    if (a && a->verifiedBytes()) out.push_back(std::move(*a));
  }
  return out;
}

std::optional<ProtocolArtifact> ServiceProtocol::firstExportableArtifactByKinds(const std::vector<std::string>& kinds) const {
  std::vector<std::string> wanted;
  for (const std::string& k : kinds) wanted.push_back(text::asciiLower(k));
  for (ProtocolArtifact& a : exportableArtifacts()) {
    if (std::find(wanted.begin(), wanted.end(), a.kind()) != wanted.end()) return std::move(a);
  }
  return std::nullopt;
}

bool ServiceProtocol::hasAnyArtefact() const { return !_artefactKinds.empty() || !exportableArtifacts().empty(); }

}  // namespace korvel::app
