/*
 * Joins the services list with the configuration texts once, at construction, and keeps the
 * encoded result by service id. Requests are then answered from that store, either as it stands or
 * with the account's present fields laid over a copy. Replacing artefacts runs new texts through
 * the same encoders, so loaded and replaced content have the same shape. There is no locking here:
 * a caller that replaces artefacts while others read must serialise the calls.
 */
#include "testing/backend/service_api/service_configurations.h"

#include <filesystem>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "testing/backend/core/backend_error.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kServices = "/services/";
constexpr const char* kConfiguration = "/configuration";

// Gives the exact text that is encoded and hashed. Every line of a list gets a line feed, the last
// included: ["a", "b"] becomes "a\nb\n". A plain string is taken unchanged, with no line feed
// added.
std::string contentText(const json::Json& content) {
  if (content.is_string()) return content.get<std::string>();
  if (content.is_array()) {
    std::string text;
    for (const auto& line : content) text += line.get<std::string>() + "\n";
    return text;
  }
  return compactJson(content);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An entry's identifier as the client sends it: its id, else its name, trimmed.
std::string identifierOf(const json::Json& entry) {
  for (const char* key : {"id", "name"}) {
    if (entry.contains(key) && entry[key].is_string()) {
      std::string v = entry[key].get<std::string>();
      const auto first = v.find_first_not_of(" \t\r\n");
      // A blank id counts as missing, so the name gets its turn; with neither usable the result is
      // the empty string.
      if (first == std::string::npos) continue;
      // The length counts both ends: for "  wg " first is 2 and last is 3, giving 3 - 2 + 1 = 2
      // characters, "wg".
      return v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
    }
  }
  return "";
}

}  // namespace

json::Json ServiceConfigurations::encodeArtefacts(const json::Json& texts) {
  json::Json out = json::Json::object();
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    out[it.key()] = crypto::base64Encode(crypto::asBytes(contentText(it.value())));
  }
  return out;
}

json::Json ServiceConfigurations::encodeBundle(const json::Json& files) {
  json::Json artifacts = json::Json::array();
  for (const auto& file : files) {
    // The hash and the base64 below are both taken from this one text, so the SHA-256 describes
    // the decoded content, not its base64 form.
    const std::string text = contentText(file.at("content"));
    artifacts.push_back({{"kind", file.at("kind")},
                         {"schema_version", "1"},
                         {"encoding", "base64"},
                         {"content_base64", crypto::base64Encode(crypto::asBytes(text))},
                         {"media_type", file.at("media_type")},
                         {"file_name", file.at("file_name")},
                         {"sha256", crypto::sha256Hex(crypto::asBytes(text))}});
  }
  return {{"schema_version", "1"}, {"artifacts", artifacts}};
}

ServiceConfigurations::ServiceConfigurations(const std::string& fixturesDir) {
  const std::filesystem::path dir = fixturesDir;
  const json::Json list = readJsonFile(dir / "services_active.json");
  const json::Json configurations = readJsonFile(dir / "service_configurations.json");
  for (const auto& summary : list.value("data", json::Json::array())) {
    const std::string id = summary.value("id", "");
    auto config = configurations.find(id);
    if (config == configurations.end()) continue;  // a service without a configuration to load
    json::Json full = summary;
    full["configuration_summary"] = false;
    json::Json protocols = json::Json::array();
    // Each entry is copied, so the artefacts are added to the full form while the summary read
    // from the list stays as it was.
    for (json::Json entry : summary.value("protocols", json::Json::array())) {
      auto artefacts = config->find(identifierOf(entry));
      // A service may lack a configuration altogether, but once it has one, each of its protocol
      // entries needs a part in it, found by the trimmed identifier with case respected. A gap
      // stops construction instead of surfacing in a later answer.
      if (artefacts == config->end()) throw BackendError(id + " has no configuration for " + identifierOf(entry));
      if (artefacts->contains("bundle")) {
        json::Json bundle = encodeBundle((*artefacts)["bundle"]);
        entry["artifact_contract_version"] = "1";
        entry["client_artifact_bundle"] = bundle;
        // The same files in the flat form, for readers that look there.
        json::Json flat = json::Json::object();
        // The flat form is keyed by kind, so two files of one kind would leave only the later one
        // here, while the bundle carries both.
        for (const auto& a : bundle["artifacts"]) flat[a["kind"].get<std::string>()] = a["content_base64"];
        entry["artefacts"] = flat;
      } else {
        entry["artefacts"] = encodeArtefacts(artefacts->value("artefacts", json::Json::object()));
      }
      protocols.push_back(std::move(entry));
    }
    full["protocols"] = std::move(protocols);
    _services[id] = std::move(full);
  }
}

bool ServiceConfigurations::setArtefacts(const std::string& serviceId, const std::string& protocolId,
                                         const json::Json& texts) {
  auto service = _services.find(serviceId);
  if (service == _services.end() || !texts.is_object()) return false;
  for (json::Json& entry : service->second["protocols"]) {
    // Case is ignored on both sides, unlike the lookup at construction, and the first entry that
    // matches is the one replaced.
    if (lowered(identifierOf(entry)) != lowered(protocolId)) continue;
    if (!entry.contains("client_artifact_bundle")) {
      entry["artefacts"] = encodeArtefacts(texts);
      return true;
    }
    // The bundle's files again, each with its new content where `texts` names its kind.
    json::Json files = json::Json::array();
    for (const auto& artifact : entry["client_artifact_bundle"]["artifacts"]) {
      const std::string kind = artifact.value("kind", "");
      // Each kind already in the bundle must have a new text. The files are gathered aside, so
      // returning here leaves the entry untouched; kinds in the texts that the bundle lacks are
      // ignored.
      if (!texts.contains(kind)) return false;
      files.push_back({{"kind", kind},
                       {"file_name", artifact.value("file_name", "")},
                       {"media_type", artifact.value("media_type", "")},
                       {"content", texts[kind]}});
    }
    json::Json bundle = encodeBundle(files);
    json::Json flat = json::Json::object();
    for (const auto& a : bundle["artifacts"]) flat[a["kind"].get<std::string>()] = a["content_base64"];
    // Both forms are replaced together, since readers may use either and must find the same
    // content.
    entry["client_artifact_bundle"] = std::move(bundle);
    entry["artefacts"] = std::move(flat);
    return true;
  }
  return false;
}

std::optional<json::Json> ServiceConfigurations::fullService(const std::string& serviceId) const {
  auto it = _services.find(serviceId);
  if (it == _services.end()) return std::nullopt;
  return it->second;
}

BackendAnswer ServiceConfigurations::answerFor(const ReceivedRequest& request, const std::string& id,
                                              const json::Json& present) const {
  auto service = _services.find(id);
  if (service == _services.end()) return refusal(404, "not_found", "No such service");
  if (!request.hasQuery("protocol")) return refusal(400, "protocol_required", "protocol is required");
  // Works on a copy, so the present fields laid over it last for this answer only and never reach
  // the stored form.
  json::Json full = service->second;
  if (present.is_object()) {
    for (auto it = present.begin(); it != present.end(); ++it) {
      // These two members stay as stored: the present entry is a summary, and its protocols would
      // displace the entries that carry the artefacts.
      if (it.key() == "configuration_summary" || it.key() == "protocols") continue;
      full[it.key()] = it.value();
    }
  }
  const std::string asked = lowered(request.queryValue("protocol"));
  for (const auto& entry : full["protocols"]) {
    // The protocol only decides whether there is an answer; the whole service is sent, with all
    // its protocol entries. Moving it out inside the loop is sound because the function returns at
    // once and the entry is not read again.
    if (lowered(identifierOf(entry)) == asked) return success(std::move(full));
  }
  return refusal(404, "protocol_not_found", "The service has no configuration for that protocol");
}

// Applies the same checks as answerFor, but parses the id from the route itself and serves the
// stored form without present fields.
std::optional<BackendAnswer> ServiceConfigurations::answer(const ReceivedRequest& request) const {
  const std::string& route = request.route;
  const std::size_t prefix = std::string(kServices).size();
  const std::size_t suffix = std::string(kConfiguration).size();
  // The size test comes first, so the subtraction in the suffix comparison cannot wrap around, and
  // it leaves at least one character for the id. The fixed parts take 10 and 14 characters:
  // "/services/42/configuration" has 26, which leaves 2 for "42".
  if (request.method != "GET" || route.size() <= prefix + suffix || route.rfind(kServices, 0) != 0 ||
      route.compare(route.size() - suffix, suffix, kConfiguration) != 0) {
    return std::nullopt;
  }
  const std::string id = route.substr(prefix, route.size() - prefix - suffix);
  // A slash means further path segments between the fixed parts, which makes it some other route
  // and not an unknown service.
  if (id.find('/') != std::string::npos) return std::nullopt;
  auto service = _services.find(id);
  if (service == _services.end()) return refusal(404, "not_found", "No such service");
  if (!request.hasQuery("protocol")) return refusal(400, "protocol_required", "protocol is required");
  const std::string asked = lowered(request.queryValue("protocol"));
  for (const auto& entry : service->second["protocols"]) {
    if (lowered(identifierOf(entry)) == asked) return success(service->second);
  }
  return refusal(404, "protocol_not_found", "The service has no configuration for that protocol");
}

}  // namespace korvel::testing::backend
