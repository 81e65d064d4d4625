#include "app/models/active_service.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::app {
namespace {

using json::Json;

TEST(ActiveServiceTest, ReadsTheFieldsTheCachesUseAndWritesBackWhatItRead) {
  const Json j = Json::parse(R"({"id":"svc-1","location":"Oslo","ipv4":"10.0.0.1","renewal_date":"2027-01-01",
    "configuration_version":"7","configuration_summary":true,"protocols":[{"name":"wg"}],
    "provisioning":{"state":"creating"},"operation":null,"extra":{"kept":true}})");
  const ActiveServicePtr s = ActiveService::fromJson(j);
  EXPECT_EQ(s->id(), "svc-1");
  EXPECT_EQ(s->locationLabel(), "Oslo");
  EXPECT_EQ(s->ipv4(), "10.0.0.1");
  EXPECT_EQ(s->renewalDate(), "2027-01-01");
  EXPECT_EQ(s->configurationVersion(), "7");
  EXPECT_TRUE(s->configurationSummary());
  EXPECT_EQ(s->protocols().size(), 1u);
  EXPECT_TRUE(s->provisioning());
  EXPECT_FALSE(s->operation());
  EXPECT_FALSE(s->isFree());
  // The cache keeps the normalised record: it reads back as the same service, with the keys the
  // model does not know kept.
  const Json written = s->toJson();
  EXPECT_EQ(ActiveService::fromJson(written)->toJson(), written);
  EXPECT_EQ(written.value("extra", Json()), j["extra"]);
  EXPECT_EQ(ActiveService::fromJson(written)->renewalDate(), "2027-01-01");
}

TEST(ActiveServiceTest, FreeTierAndFailures) {
  struct Case {
    const char* json;
    bool free;
  };
  const Case cases[] = {{R"({"id":"free:saved"})", true},
                        {R"({"id":"free:42"})", true},
                        {R"({"id":"a","tier":"free"})", true},
                        {R"({"id":"a","vpn_tier":"free"})", true},
                        {R"({"id":"a","tier":"plus"})", false},
                        {R"({"id":"freedom"})", false}};
  for (const Case& c : cases) EXPECT_EQ(ActiveService::fromJson(Json::parse(c.json))->isFree(), c.free) << c.json;

  EXPECT_EQ(ActiveService::fromJson(Json::parse(R"({"id":3})"))->id(), "3");
  for (const char* bad : {"[]", R"({"name":"x"})", R"({"id":""})", R"({"id":null})"}) {
    EXPECT_THROW(ActiveService::fromJson(Json::parse(bad)), ActiveServiceFormatException) << bad;
  }
  const ActiveServicePtr noVersion = ActiveService::fromJson(Json::parse(R"({"id":"a","configuration_version":null})"));
  EXPECT_FALSE(noVersion->configurationVersion());
}

}  // namespace
}  // namespace korvel::app
