#pragma once

// ServiceConfigurations: GET /services/{id}/configuration?protocol=<entry id> of the test
// backend. The answer is the service of the services list (services_active.json) in full
// form: not a summary, each protocol entry with its artefacts from
// service_configurations.json, written there as text and encoded here (base64 contents;
// for a bundle, the artifact contract with each file's media type, name and SHA-256).
//
//   unknown service: 404 "not_found"; no "protocol": 400 "protocol_required"; a protocol
//   the service has no entry for: 404 "protocol_not_found".
//
// The embedded world serves its own servers' configurations in place of a fixture's text
// (setArtefacts).

#include <map>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/core/received_request.h"

namespace korvel::testing::backend {

class ServiceConfigurations {
 public:
  // Reads both fixtures of the folder; throws BackendError when they do not fit together.
  explicit ServiceConfigurations(const std::string& fixturesDir);

  // The answer for a "/services/{id}/configuration" route; none for any other route.
  std::optional<BackendAnswer> answer(const ReceivedRequest& request) const;
  // The answer for the configuration of service `id` whose present summary (the account
  // state's entry) is `present`: the full form with the summary's fields over it (place,
  // addresses, configuration version), the protocol entries with their artefacts.
  BackendAnswer answerFor(const ReceivedRequest& request, const std::string& id, const json::Json& present) const;
  // Replaces the artefacts of service `serviceId`'s protocol entry `protocolId` (its id or
  // name) with `texts` (artefact kind -> content, as in the fixture); an entry served in
  // the artifact contract keeps its files' names and media types. False when the service or
  // the entry is not there.
  bool setArtefacts(const std::string& serviceId, const std::string& protocolId, const json::Json& texts);
  // The full form of a service, or none.
  std::optional<json::Json> fullService(const std::string& serviceId) const;

  // A protocol entry's artefacts: each content (a text, a list of lines joined by line
  // feeds, or a JSON object in compact form) as base64.
  static json::Json encodeArtefacts(const json::Json& texts);
  // A bundle of {kind, file_name, media_type, content} as the artifact contract carries it.
  static json::Json encodeBundle(const json::Json& files);

 private:
  std::map<std::string, json::Json> _services;  // by id, in full form
};

}  // namespace korvel::testing::backend
