#pragma once

// ProtocolCatalogueRoutes: the backend's protocol catalogue.
//
//   GET /protocols    the catalogue in the envelope: the fixture "protocols.json" at start,
//                     or what a test put in its place; no token needed (the catalogue is
//                     public)
//
// A test may replace the catalogue ("data"), take it away (404, a backend without it) or
// have the route answer something else entirely (another status or envelope).

#include <mutex>
#include <optional>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ProtocolCatalogueRoutes final : public ServiceApiModule {
 public:
  explicit ProtocolCatalogueRoutes(const BackendSettings& settings);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The catalogue's "data" from now on; none: the route is gone (404).
  void setCatalogue(std::optional<json::Json> data);
  // The answer from now on in place of the catalogue's; none: the catalogue's again.
  void answerInstead(std::optional<BackendAnswer> answer);

 private:
  std::mutex _mutex;
  std::optional<json::Json> _data;
  std::optional<BackendAnswer> _instead;
};

}  // namespace korvel::testing::backend
