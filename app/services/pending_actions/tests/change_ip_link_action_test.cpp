// The text of a service in the change-IP link's service choice.

#include <gtest/gtest.h>

#include "app/services/pending_actions/change_ip_link_action.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

TEST(ChangeIpServiceOption, JoinsTheLocationItsBadgeAndTheAddress) {
  const ActiveServicePtr withAddress = ActiveService::fromJson(json::parse(R"({"id":"1","ipv4":"203.0.113.9"})").value());
  // Has no "ipv4", so the texts expected for it end at the badge or the city.
  const ActiveServicePtr without = ActiveService::fromJson(json::parse(R"({"id":"2"})").value());
  struct Case {
    ServiceLocationLabel label;
    ActiveServicePtr service;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{.title = "Norway", .city = "Oslo", .flagCode = "no", .badge = "SHARED"}, withAddress,
       "Norway, Oslo \u00B7 SHARED \u00B7 203.0.113.9"},
      {{.title = "Norway", .city = std::nullopt, .flagCode = "no", .badge = std::nullopt}, withAddress,
       "Norway \u00B7 203.0.113.9"},
      {{.title = "Norway", .city = std::nullopt, .flagCode = std::nullopt, .badge = "FREE"}, without, "Norway \u00B7 FREE"},
      {{.title = "Norway", .city = "Oslo", .flagCode = std::nullopt, .badge = std::nullopt}, without, "Norway, Oslo"},
  };
  for (const Case& c : cases) EXPECT_EQ(changeIpServiceOptionText(c.label, *c.service), c.text);
}

}  // namespace
}  // namespace korvel::app
