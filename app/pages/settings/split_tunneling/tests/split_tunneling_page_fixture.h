#pragma once

// The fixture of the relay routing rules page's tests: the controller's world over real TLS
// (the test backend, the fake runner channels, the fixture account signed in), the page's
// world on top of it, and the test backend's stored rules and this device's local copy at
// hand.

#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings/split_tunneling/tests/split_tunneling_page_world.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/widgets/relay_rules/rule_form_dialog.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/relay_rule_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::split_tunneling_testing {

using korvel::testing::backend::RelayRuleRoutes;
using P = SplitTunnelingPage;

// The fixture account's owner key (the access token's "client_id").
inline constexpr const char* kOwner = "1001";
inline constexpr const char* kAddRoute = "/services/1001/relay-addon/routing-rules";

inline std::string rowKey(const std::string& id) { return std::string(P::kRulePrefix) + id; }
inline std::string destinationKey(const std::string& id) { return std::string(RuleFormDialog::kDestinationPrefix) + id; }

class SplitTunnelingPageTest : public app::testing::ControllerTlsTest {
 protected:
  void TearDown() override {
    world.reset();
    ControllerTlsTest::TearDown();
  }

  RelayRuleRoutes& routes() { return server->serviceApi().module<RelayRuleRoutes>(); }
  json::Json backendRules() { return routes().rules(server->serviceApi().state()); }
  void giveRules(json::Json rules) { routes().setRules(server->serviceApi().state(), std::move(rules)); }
  // The stored rule of the id; null when there is none.
  json::Json backendRule(const std::string& id) {
    for (const json::Json& rule : backendRules()) {
      if (rule.value("id", "") == id) return rule;
    }
    return nullptr;
  }
  std::shared_ptr<Preferences> prefs() { return wait(Preferences::getInstance()); }
  std::optional<json::Json> localCopy() {
    const std::optional<std::string> raw = readLocalRelayRulesRaw(*prefs(), kOwner);
    if (!raw) return std::nullopt;
    return json::parse(*raw).value();
  }

  void openPage() {
    world = std::make_unique<SplitTunnelingPageWorld>();
    ASSERT_TRUE(world->open());
  }
  // Opens the rule form from the control of the key, types the target, picks the destination
  // (none: leaves it) and saves.
  void fillForm(const std::string& opener, const std::string& target, const std::optional<std::string>& destination) {
    world->tap(opener);
    ASSERT_TRUE(world->shows(RuleFormDialog::kTargetFieldKey));
    world->tester.enterText(ui::find::byKey(key(RuleFormDialog::kTargetFieldKey)), target);
    if (destination) world->tap(destinationKey(*destination));
    world->tap(RuleFormDialog::kSaveKey);
  }

  log::ScopedLogCapture logs;
  std::unique_ptr<SplitTunnelingPageWorld> world;
};

}  // namespace korvel::app::split_tunneling_testing
