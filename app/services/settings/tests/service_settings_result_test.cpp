// Merging the results of the screens that change a service: the stronger one wins (a
// replacement over a change of location over a change of IP family), the current one on a
// tie, and nothing when neither is one of them.

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "app/services/settings/service_settings_result.h"

namespace korvel::app {
namespace {

using C = ServiceSettingsChange;

TEST(ServiceSettingsResultTest, TheStrongerResultWins) {
  struct Case {
    std::any current;
    std::any incoming;
    ServiceSettingsResult merged;
  };
  const Case cases[] = {
      {std::any(true), std::any(std::string("location_changed")), C::rebuild},
      {std::any(std::string("location_changed")), std::any(true), C::rebuild},
      {std::any(std::string("something")), std::any(), std::nullopt},
      {std::any(), std::any(std::string("ip_family_changed")), C::ipFamilyChanged},
      {std::any(std::string("location_changed")), std::any(std::string("location_changed")), C::locationChanged},
      {std::any(std::string("ip_family_changed")), std::any(std::string("location_changed")), C::locationChanged},
      {std::any(std::string("location_changed")), std::any(std::string("ip_family_changed")), C::locationChanged},
      {std::any(false), std::any(42), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mergeServiceSettingsResult(serviceSettingsResultOf(c.current), serviceSettingsResultOf(c.incoming)), c.merged);
  }
}

}  // namespace
}  // namespace korvel::app
