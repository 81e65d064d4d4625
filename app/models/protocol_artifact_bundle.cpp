#include "app/models/protocol_artifact_bundle.h"

#include <algorithm>
#include <set>

#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {
namespace {

std::string versionText(const json::Json& value) { return text::unicodeTrimmedAsciiLower(json::valueText(value)); }

// All the versions are one, with "v1" counted as "1".
bool versionsAgree(const std::vector<std::string>& versions) {
  const auto canonical = [](const std::string& v) { return v == "v1" ? std::string("1") : v; };
  return std::all_of(versions.begin(), versions.end(),
                     [&](const std::string& v) { return canonical(v) == canonical(versions.front()); });
}

ProtocolArtifactBundle mismatch() { return ProtocolArtifactBundle(std::string(ProtocolArtifactBundle::kVersionMismatch), {}); }

std::vector<ProtocolArtifact> readArtifactList(const json::Json& list, const std::string& schemaVersion) {
  std::vector<ProtocolArtifact> out;
  std::size_t index = 0;
  for (const json::Json& element : list) {
    out.push_back(element.is_object() ? ProtocolArtifact::fromJson(element, schemaVersion)
                                      : ProtocolArtifact::invalidPlaceholder(index, schemaVersion));
    ++index;
  }
  return out;
}

ProtocolArtifactBundle readBundleObject(const json::Json& object, const std::string& outerVersion) {
  std::vector<std::string> versions;
  if (!outerVersion.empty()) versions.push_back(outerVersion);
  for (const char* key : {"schema_version", "artifact_contract_version"}) {
    if (const auto it = object.find(key); it != object.end()) versions.push_back(versionText(*it));
  }
  if (!versionsAgree(versions)) return mismatch();
  const std::string schema = versions.empty() ? std::string() : versions.front();

  const json::Json* source = nullptr;
  for (const char* key : {"artifacts", "client_artifacts", "files"}) {
    if (const auto it = object.find(key); it != object.end() && !it->is_null()) {
      source = &*it;
      break;
    }
  }
  std::vector<ProtocolArtifact> artifacts;
  if (source && source->is_array()) {
    artifacts = readArtifactList(*source, schema);
  } else if (source && source->is_object()) {
    std::size_t position = 0;
    for (const auto& [key, value] : source->items()) {
      artifacts.push_back(value.is_object() ? ProtocolArtifact::fromJson(value, schema, key)
                                            : ProtocolArtifact::invalidPlaceholder(position, schema));
      ++position;
    }
  }
  return ProtocolArtifactBundle(schema, std::move(artifacts));
}

bool holdsAnObject(const json::Json& object) {
  return std::any_of(object.begin(), object.end(), [](const json::Json& v) { return v.is_object(); });
}

}  // namespace

std::optional<ProtocolArtifactBundle> ProtocolArtifactBundle::fromProtocolJson(const json::Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  std::vector<std::string> versions;
  for (const char* key : {"artifact_contract_version", "artifact_schema_version"}) {
    if (const auto it = entry.find(key); it != entry.end()) versions.push_back(versionText(*it));
  }
  bool declared = !versions.empty();

  std::optional<json::Json> source;
  for (const char* key : {"client_artifact_bundle", "artifact_bundle", "client_artifacts", "artifacts"}) {
    if (const auto it = entry.find(key); it != entry.end()) {
      source = *it;
      declared = true;
      break;
    }
  }
  // When neither a version nor a bundle key declared a bundle, a list under the flat key, or
  // an object of objects there, is a bundle too (an object becomes the bundle's artefacts by
  // kind). Once a version was declared the flat key is not read: an entry that declared a
  // bundle and brought none is not configured.
  if (!declared) {
    if (const auto flat = entry.find("artefacts"); flat != entry.end()) {
      if (flat->is_array()) {
        source = *flat;
        declared = true;
      } else if (flat->is_object() && holdsAnObject(*flat)) {
        source = json::Json{{"artifacts", *flat}};
        declared = true;
      }
    }
  }
  if (!declared) return std::nullopt;
  if (!versionsAgree(versions)) return mismatch();
  const std::string outer = versions.empty() ? std::string() : versions.front();
  if (source && source->is_object()) return readBundleObject(*source, outer);
  if (source && source->is_array()) return ProtocolArtifactBundle(outer, readArtifactList(*source, outer));
  return ProtocolArtifactBundle(outer, {});
}

json::Json ProtocolArtifactBundle::toJson() const {
  json::Json artifacts = json::Json::array();
  for (const ProtocolArtifact& a : _artifacts) artifacts.push_back(a.toJson());
  return json::Json{{"schema_version", _schemaVersion}, {"artifacts", std::move(artifacts)}};
}

bool ProtocolArtifactBundle::hasSupportedSchema() const { return _schemaVersion == "1" || _schemaVersion == "v1"; }

ProtocolArtifactBundle::ProtocolArtifactBundle(std::string schemaVersion, std::vector<ProtocolArtifact> artifacts)
    : _schemaVersion(std::move(schemaVersion)), _artifacts(std::move(artifacts)), _valid(verify()) {}

bool ProtocolArtifactBundle::verify() const {
  if (!hasSupportedSchema() || _artifacts.empty() || _artifacts.size() > kMaxBundleArtifacts) return false;
  std::set<std::string> kinds;
  std::set<std::string> fileNames;
  std::size_t total = 0;
  for (const ProtocolArtifact& a : _artifacts) {
    const std::optional<crypto::Bytes> bytes = a.verifiedBytes();
    if (!bytes) return false;
    if (!kinds.insert(a.kind()).second) return false;
    if (!fileNames.insert(text::asciiLower(ProtocolArtifact::sanitizedFileName(a.fileName()))).second) return false;
    total += bytes->size();
    if (total > kMaxBundleVerifiedBytes) return false;
  }
  return true;
}

std::vector<ProtocolArtifact> ProtocolArtifactBundle::verifiedArtifacts() const {
  return isValid() ? _artifacts : std::vector<ProtocolArtifact>{};
}

std::optional<ProtocolArtifact> ProtocolArtifactBundle::firstByKinds(const std::vector<std::string>& kinds) const {
  if (!isValid()) return std::nullopt;
  std::vector<std::string> wanted;
  for (const std::string& k : kinds) wanted.push_back(text::asciiLower(k));
  for (const ProtocolArtifact& a : _artifacts) {
    if (std::find(wanted.begin(), wanted.end(), a.kind()) != wanted.end()) return a;
  }
  return std::nullopt;
}

}  // namespace korvel::app
