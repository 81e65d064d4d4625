// The API client's Draxo port members answer from the port plans: what one side learns or
// sets, the other reads, and signing out forgets it for both.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

class MyApiDraxoPortsTest : public testing::AppLoopTest {
 protected:
  MyApiDraxoPortsTest() {
    DraxoPortPlans::reset();
    Preferences::setStorage(storage);
  }
  ~MyApiDraxoPortsTest() override { DraxoPortPlans::reset(); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
};

TEST_F(MyApiDraxoPortsTest, OneTableForTheClientAndThePortPlans) {
  // A port-22-only service, as the plans learnt it.
  settle(DraxoPortPlans::setDraxoPortDistribution("svc-1", {}, true));
  EXPECT_TRUE(MyAPI::isDraxoOnlyPort22("svc-1"));
  EXPECT_FALSE(MyAPI::isDraxoOnlyPort22("svc-2"));

  // An override set through the client is the plans' one, and the reverse.
  MyAPI::setDraxoPortOverride(" svc-2 ", std::string(" 443 "));
  EXPECT_EQ(DraxoPortPlans::getDraxoPortOverride("svc-2"), "443");
  DraxoPortPlans::setDraxoPortOverride("svc-3", std::string("8443"));
  EXPECT_EQ(MyAPI::draxoPortOverride("svc-3"), "8443");
  for (const std::optional<std::string>& clearing : {std::optional<std::string>(), std::optional<std::string>("22"),
                                                    std::optional<std::string>(" ")}) {
    MyAPI::setDraxoPortOverride("svc-3", clearing);
    EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("svc-3"));
    DraxoPortPlans::setDraxoPortOverride("svc-3", std::string("8443"));
  }

  MyAPI::_forgetDraxoPorts();
  EXPECT_FALSE(MyAPI::draxoPortOverride("svc-2"));
  EXPECT_FALSE(MyAPI::isDraxoOnlyPort22("svc-1"));
}

}  // namespace
}  // namespace korvel::app
