/*
 * Serves a protocol catalogue read once from a fixture file at construction, unless a test
 * overrides it. Each request picks the first that is set: the substitute answer, then the
 * catalogue, else a 404. One mutex guards both values, so a test may change them while requests
 * are being answered.
 */
#include "testing/backend/service_api/protocol_catalogue_routes.h"

#include <filesystem>
#include <utility>

#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

// A missing file, or one without a "data" object, gives none, which answer later turns into the
// 404.
std::optional<json::Json> fixtureCatalogue(const BackendSettings& settings) {
  const std::filesystem::path path = std::filesystem::path(settings.fixturesDir) / "protocols.json";
  if (!std::filesystem::exists(path)) return std::nullopt;
  json::Json body = readJsonFile(path);
  if (body.is_object() && body.contains("data") && body["data"].is_object()) return body["data"];
  return std::nullopt;
}

}  // namespace

ProtocolCatalogueRoutes::ProtocolCatalogueRoutes(const BackendSettings& settings) : _data(fixtureCatalogue(settings)) {}

void ProtocolCatalogueRoutes::setCatalogue(std::optional<json::Json> data) {
  std::lock_guard lock(_mutex);
  _data = std::move(data);
}

void ProtocolCatalogueRoutes::answerInstead(std::optional<BackendAnswer> answer) {
  std::lock_guard lock(_mutex);
  _instead = std::move(answer);
}

std::optional<BackendAnswer> ProtocolCatalogueRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  (void)state;
  if (request.route != "/protocols" || request.method != "GET") return std::nullopt;
  std::lock_guard lock(_mutex);
  // Checked first, so a substitute wins even when the catalogue was taken away.
  if (_instead) return *_instead;
  if (!_data) return refusal(404, "not_found", "No protocol catalogue here");
  return success(*_data);
}

}  // namespace korvel::testing::backend
