#pragma once

// SplitRoutes: the account's location split in the test backend's shared state; a saved
// configuration or intent is what the next read answers.
//
//   GET  /split-tunneling                the configuration ("entry_service_id", "others",
//                                        "rules"); at start none is set
//   PUT  /split-tunneling                replaces it (an object with a "rules" list; rules
//                                        name a "country" or "preset_id" and a destination
//                                        "direct", "vpn", "block" or a service of the
//                                        account) and answers it with "revision" one above
//                                        the stored one; the services list then flags the
//                                        entry service alone with "split_tunneling"
//   GET  /split-tunneling/presets        the traffic presets
//   POST /split-tunneling/intent         saves an intent (201): "home_direct" (truth value),
//                                        "rules" [{"country", "exit_service_id",
//                                        "exit_package_id"}], entry and exit ids, "origin"
//   GET  /split-tunneling/intent?lang=x  the split home: the home country with its name in
//                                        that language (any of the app's twelve; English
//                                        for another), and the saved intent
//
// Refusals: 400 "invalid_split" and "invalid_intent"; 422 "service_not_found" for an id that
// is not the account's; 400 "carryover_unknown" for an intent whose "origin" the backend does
// not accept (test control). Every route wants a bearer token.

#include <mutex>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SplitRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. Whether an intent with an "origin" is accepted (at start: yes).
  void setCarryoverAccepted(bool accepted);
  // The account's home country (at start "NL").
  void setHomeCountry(std::string code);
  // Replaces the presets list that "/split-tunneling/presets" answers (at start the two
  // built-in traffic presets).
  void setPresets(json::Json presets);
  // The intent saved last; null before any.
  json::Json savedIntent(ServiceApiState& state);
  // The configuration stored now (the start value before any save).
  json::Json storedConfig(ServiceApiState& state);
  // The next PUT of the configuration is refused with this status, error code (none: the
  // refusal carries no "error_code") and message, once.
  void refuseNextSave(int status, std::optional<std::string> code, std::string message);

 private:
  std::optional<BackendAnswer> intent(const ReceivedRequest& request, ServiceApiState& state);

  std::mutex _mutex;
  bool _carryoverAccepted = true;
  std::string _homeCountry = "NL";
  std::optional<json::Json> _presets;
  struct Refusal {
    int status;
    std::optional<std::string> code;
    std::string message;
  };
  std::optional<Refusal> _nextSaveRefusal;
};

}  // namespace korvel::testing::backend
