// What the page reads of a controller before and after a check: options without a state, the
// close status, and the display names of places (the place's own names, the catalogue's,
// English, then its city or region; languages compared by their first part).

#include <gtest/gtest.h>

#include "app/features/autofix/controller/tests/autofix_controller_world.h"
#include "testing/backend/service_api/catalogue_routes.h"

namespace korvel::app::testing {
namespace {

class AutofixControllerReadingTest : public AutofixControllerWorld {};

TEST_F(AutofixControllerReadingTest, ANewControllerHasNothingToOffer) {
  AutofixControllerPtr c = make();
  EXPECT_EQ(c->phase(), AutofixPhase::idle);
  EXPECT_FALSE(c->option(0).has_value());
  EXPECT_FALSE(c->chosen().has_value());
  EXPECT_EQ(c->closeStatus(), "starting");
  EXPECT_TRUE(c->isCurrentAccount());
  EXPECT_FALSE(c->deviceReport().has_value());
  // Applying without a state does nothing.
  run(c->apply(0));
  EXPECT_EQ(c->phase(), AutofixPhase::idle);
  EXPECT_FALSE(c->acted());
}

TEST_F(AutofixControllerReadingTest, PlaceNamesFallBackInOrder) {
  json::Json countries = json::Json::array(
      {{{"id", "de"},
        {"packages", json::Json::array({{{"id", "p-fra"}, {"location", "fra"},
                                         {"city_names", json::Json::array({{{"lang", "de"}, {"name", " Frankfurt am Main "}},
                                                                           {{"lang", "en"}, {"name", "Frankfurt"}}})}}})}},
       {{"id", "cn"},
        {"packages", json::Json::array({{{"id", "p-sha"}, {"location", "sha"},
                                         {"city_names", json::Json::array({{{"lang", "zh"}, {"name", "上海"}}})}}})}}});
  backend.module<korvel::testing::backend::CatalogueRoutes>().setCatalogue(countries);
  AutofixControllerPtr c = make();
  run(c->start());
  ASSERT_TRUE(c->placesLoaded());
  ASSERT_EQ(c->placeNames().count("fra"), 1u);

  const AutofixPlace own{.region = "fra",
                         .city = "Frankfurt",
                         .cityNames = {{.language = "ru", .name = "Франкфурт"}, {.language = "zh", .name = " "}}};
  const AutofixPlace bare{.region = "sha", .city = ""};
  const AutofixPlace nowhere{.region = "xyz", .city = ""};
  struct Case {
    const AutofixPlace* place;
    const char* language;
    const char* expected;
  };
  const Case cases[] = {
      {&own, "ru", "Франкфурт"},                 // the place's own name
      {&own, " RU-ru ", "Франкфурт"},            // compared by the first part, trimmed, any case
      {&own, "de_AT", "Frankfurt am Main"},      // the catalogue's name, trimmed
      {&own, "zh-Hans-CN", "Frankfurt"},         // a blank own name does not count: English
      {&bare, "cn", "上海"},                      // "cn" counts as "zh"
      {&bare, "zh_CN", "上海"},
      {&bare, "fr", "sha"},                      // no name at all: the region
      {&nowhere, "en", "xyz"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.language);
    EXPECT_EQ(c->placeName(*k.place, k.language), k.expected);
  }
}

}  // namespace
}  // namespace korvel::app::testing
