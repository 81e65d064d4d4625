#include "app/services/locations/service_place.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using json::Json;

const std::string kListUrl = "https://api.korvelvpn.test/api/packages/full-list";

Json parse(const std::string& text) { return json::parse(text).value(); }

// Two countries: Germany with Frankfurt (English and German city names, and a numbered
// variant), a package whose names are all blank, and one known only by its plain names.
const Json kList = parse(R"({"status":"success","data":[
  {"packages":[
    {"location":" FRA-1 ","city_names":[{"lang":"en","name":" Frankfurt "},{"lang":"de","name":"Frankfurt am Main"}]},
    {"location":"ghost","city_names":[{"lang":"en","name":"  "}]},
    {"location":"ber","names":[{"lang":"en","name":"Berlin-2"},{"lang":"ru","name":"Берлин 2"}]}]},
  {"packages":[{"city_names":[{"lang":"en_GB","name":"Oslo"},{"lang":"ru","name":"Осло"}]}]}]})");

class ServicePlaceTest : public testing::AppLoopTest {
 protected:
  ServicePlaceTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    catalogue().resetForTesting();
  }
  ~ServicePlaceTest() override {
    EXPECT_TRUE(unhandled.empty()) << unhandled.front();
    catalogue().resetForTesting();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  static ServicePlaceCatalog& catalogue() { return ServicePlaceCatalog::instance(); }
  std::size_t listRequests() const {
    std::size_t n = 0;
    for (const http::FakeRequest& r : fake->requests()) n += r.url == kListUrl ? 1 : 0;
    return n;
  }
  void signIn() { MyAPI::accessToken = testing::accessTokenOf("owner-1"); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(ServicePlaceTest, SignedOutNothingIsLoaded) {
  fake->on("GET", kListUrl, http::FakeReply::json(200, kList));
  settle(catalogue().warm());
  EXPECT_EQ(listRequests(), 0u);
  EXPECT_EQ(catalogue().revision().value(), 0);
  EXPECT_EQ(catalogue().cityName("frankfurt", "de", "fra-1"), std::nullopt);
}

TEST_F(ServicePlaceTest, CallersShareOneLoadAndASuccessIsNotRepeated) {
  signIn();
  fake->on("GET", kListUrl, http::FakeReply::json(200, kList).after(std::chrono::milliseconds(200)));
  const int before = catalogue().revision().value();
  toolkit::async::Future<void> first = catalogue().warm();
  toolkit::async::Future<void> second = catalogue().warm();
  settle(first);
  settle(second);
  EXPECT_EQ(listRequests(), 1u);
  EXPECT_EQ(catalogue().revision().value(), before + 1);
  settle(catalogue().warm());
  EXPECT_EQ(listRequests(), 1u) << "the catalogue does not depend on the account";

  struct Case {
    const char* name;
    const char* language;
    const char* slug;
    std::optional<std::string> city;
  };
  const Case cases[] = {
      {"frankfurt", "de", "fra-1", "Frankfurt am Main"},
      {"Frankfurt", "ru", "", "Frankfurt"},            // by the English name; no Russian name: English
      {"  FRANKFURT ", "de-AT", "elsewhere", "Frankfurt am Main"},
      {"x", "ru", "BER", "Берлин"},                     // plain names, cleaned of their number
      {"Berlin", "en", "", "Berlin"},
      {"oslo", "ru", "", "Осло"},                       // a package without a slug, by "en_GB"
      {"ghost", "en", "ghost", std::nullopt},          // blank names: not stored
      {"Paris", "en", "par", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(catalogue().cityName(c.name, c.language, c.slug), c.city) << c.name;
}

TEST_F(ServicePlaceTest, AFailedLoadIsForgottenAndTriedAgain) {
  signIn();
  const int before = catalogue().revision().value();
  const http::FakeReply failures[] = {http::FakeReply::json(500, Json{{"status", "error"}}),
                                      http::FakeReply::json(200, Json{{"status", "error"}, {"data", Json::array()}}),
                                      http::FakeReply::json(200, Json{{"status", "success"}, {"data", "none"}}),
                                      http::FakeReply::failure(http::FailureKind::connectionError)};
  std::size_t tries = 0;
  for (const http::FakeReply& failure : failures) {
    fake->once("GET", kListUrl, failure);
    settle(catalogue().warm());
    EXPECT_EQ(listRequests(), ++tries);
    EXPECT_EQ(catalogue().revision().value(), before);
  }
  fake->once("GET", kListUrl, http::FakeReply::json(200, kList));
  settle(catalogue().warm());
  EXPECT_EQ(listRequests(), tries + 1);
  EXPECT_EQ(catalogue().revision().value(), before + 1);
  EXPECT_EQ(catalogue().cityName("", "de", "fra-1"), "Frankfurt am Main");
}

TEST_F(ServicePlaceTest, PlacesFromLooseFacts) {
  struct Case {
    const char* name;
    const char* language;
    const char* locationName;
    ServicePlaceFacts facts;
    ServicePlace place;
  };
  const Case empty[] = {
      {"a flag and a numbered location", "de", "frankfurt-2", {.flag = "DE"}, {"Deutschland", "frankfurt", "de"}},
      {"a country code instead of a flag", "en", "Oslo", {.country = " no ", .flag = "NOR"}, {"Norway", "Oslo", "no"}},
      {"an English country name", "ru", "", {.country = "Germany"}, {"Германия", std::nullopt, "de"}},
      {"a country the tables do not know", "en", "Capital 2", {.country = "  Freedonia "}, {"Freedonia", "Capital", std::nullopt}},
      {"a short unknown country", "en", "", {.country = "XQ"}, {"XQ", std::nullopt, "xq"}},
      {"nothing usable", "en", "", {.country = "ab"}, {"AB", std::nullopt, "ab"}},
      {"nothing at all", "en", "", {}, {"VPN", std::nullopt, std::nullopt}},
      {"only a location", "en", " node-3 ", {}, {"node", std::nullopt, std::nullopt}},
      {"a city named like its country", "en", "singapore-1", {.flag = "sg"}, {"Singapore", std::nullopt, "sg"}},
  };
  for (const Case& c : empty) {
    EXPECT_EQ(ServicePlace::resolve(c.language, c.locationName, c.facts), c.place) << c.name;
  }
  EXPECT_EQ(ServicePlace::resolve("de", "frankfurt-2", {.flag = "DE"}).title(), "Deutschland \u00b7 frankfurt");
  EXPECT_EQ(ServicePlace::resolve("en", "", {}).title(), "VPN");

  // With the catalogue filled, the city comes in the user's language.
  catalogue().adopt(vpnCountriesFromJson(kList["data"]).value());
  EXPECT_EQ(ServicePlace::resolve("de", "frankfurt-2", {.flag = "DE", .location = "fra-1"}),
            (ServicePlace{"Deutschland", "Frankfurt am Main", "de"}));
  EXPECT_EQ(ServicePlace::resolve("ru", "Oslo", {.flag = "no"}), (ServicePlace{"Норвегия", "Осло", "no"}));
}

TEST_F(ServicePlaceTest, TheCatalogueKnowsTheCountryThatListsALocation) {
  EXPECT_EQ(catalogue().countryCode("Oslo", ""), std::nullopt) << "an empty catalogue knows none";
  catalogue().adopt(vpnCountriesFromJson(parse(R"([
    {"flag":"NO","packages":[{"location":"osl","city_names":[{"lang":"en","name":"Oslo-2"},{"lang":"ar","name":"أوسلو"}]}]},
    {"flag":"","packages":[{"location":"nowhere","city_names":[{"lang":"en","name":"Atlantis"}]}]}])")).value());
  EXPECT_EQ(catalogue().countryCode("", " OSL "), std::optional<std::string>("no")) << "by slug";
  EXPECT_EQ(catalogue().countryCode(" oslo ", ""), std::optional<std::string>("no")) << "by English name, no variant";
  EXPECT_EQ(catalogue().countryCode("Atlantis", "nowhere"), std::nullopt) << "a country without a code";
  EXPECT_EQ(catalogue().countryCode("Paris", ""), std::nullopt);
  EXPECT_EQ(ServicePlace::resolve("ar", "Oslo", {.country = catalogue().countryCode("Oslo", "").value_or("")}),
            (ServicePlace{"النرويج", "أوسلو", "no"}));
}

}  // namespace
}  // namespace korvel::app
