/*
 * Checks how ActiveService turns a service record into an object and back. Each text goes through
 * fromJson with a fixed receive time; the tests then look at accessors, at the raw fields, or at
 * toJson. Most odd values are tolerated and become defaults, but a missing or unusable id and a
 * wrongly typed address switch make the reading throw. Text is normalised on the way in, so round
 * trips compare two written forms instead of the written form with the input.
 */
#include "app/models/active_service.h"

#include <gtest/gtest.h>

#include <string>
#include <functional>
#include <vector>

#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using json::Json;

// One fixed receive time for the tests, so that records which keep the moment they were received,
// such as provisioning, compare the same on every run.
const time::MicroTime kNow = *time::parseIso8601("2026-05-01T12:00:00Z");

Json parse(const std::string& text) { return json::parse(text).value(); }
ActiveServicePtr read(const std::string& text) { return ActiveService::fromJson(parse(text), kNow); }

// Returns the keys in the order the object iterates them, so a comparison with a list checks order
// as well as presence.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(ActiveServiceJson, ARecordThatNamesOnlyItsIdReadsAsTheDefaultsAndWritesOnlyTheAlwaysKeys) {
  const ActiveServicePtr s = read(R"({"id":"7"})");
  EXPECT_EQ(s->serviceTier(), ConsumerVpnTier::personal);
  EXPECT_EQ(s->vpnTier(), "personal");
  EXPECT_EQ(s->access(), "owner");
  EXPECT_TRUE(s->ipv4Enabled());
  // Joined with || so that one expectation covers the flags that default to off; a failure here
  // does not tell which flag was on.
  EXPECT_FALSE(s->ipv6Enabled() || s->ipv6Available() || s->ipv4DisableAvailable() || s->splitTunneling() ||
               s->configurationSummary() || s->autoRenew() || s->relayEnabled() || s->isRuAutoPairEntry());
  // For the share id 0 means none, whereas the fields below use an empty optional.
  EXPECT_EQ(s->shareId(), 0);
  EXPECT_FALSE(s->serverRegion() || s->ipv4Value() || s->provisioning() || s->operation() || s->entryCity() ||
               s->pairedExitServiceId() || s->freeDomesticPolicy() || s->connectionHealth());
  // These keys are written even when the record did not send them, date_renews among them.
  // Optional members such as label or provisioning appear just when they hold something, so a new
  // key in this list changes the output for every record.
  EXPECT_EQ(keysOf(s->toJson()),
            (std::vector<std::string>{"service_tier", "id", "vpn_tier", "split_tunneling", "location", "ipv6_available",
                                      "ipv4_disable_available", "ipv4_enabled", "ipv6_enabled", "date_renews",
                                      "auto_renew", "access", "relay_enabled", "relay_billing_supported"}));
}

// Every record reads back from what it writes to an equal record, with the same fields.
TEST(ActiveServiceJson, WhatIsWrittenReadsBackTheSame) {
  // Three records: the bare minimum, one that fills nearly every member with untidy values, and
  // one that mixes the free tier with corporate access. The second is used again below by its
  // index, so the order of this array matters.
  const char* records[] = {
      R"({"id":"1"})",
      R"({"id":"s1","service_tier":"shared","location":"frankfurt-2","server_region":" mow1","flag":"DE",
          "country_names":[{"lang":"en","name":"Germany"},{"lang":"de","name":""}],"city_names":[{"lang":"en"}],
          "label":"  SHARED VPN ","ipv4":"192.0.2.1","ipv6":"","ipv6_available":true,"ipv4_enabled":false,
          "dns_servers":["1.1.1.1",8],"config_base64":"eA==","qr_base64":"","protocol_id":"wireguard",
          "selected_protocol_id":"korvel-draxo","date_renews":"2027-01-01","paid_until":"2027-02-01",
          "billing_mode":"manual","auto_renew":true,"billing_issue":"card","access_until":"x","trial_until":"y",
          "access":"guest","shared_by":"ann","share_id":"12","corporate_company_name":"Acme","relay_enabled":true,
          "relay_billing_supported":true,"relay_status":"on","relay_location":"led","relay_entry_city_id":"3",
          "relay_ipv4":"198.51.100.2","relay_protocols":[{"id":"wireguard"}],"relay_addon_price":"5",
          "relay_currency":"EUR","is_ru_auto_pair_entry":true,"paired_exit_service_id":44,"entry_kind":" ru ",
          "entry_free_forever":true,"entry_speed_limit_mbps":100,"entry_city":" MOW ","entry_city_mode":"Auto",
          "configuration_version":"v3","configuration_summary":true,"split_tunneling":true,
          "protocols":[{"id":"korvel-draxo","artefacts":{"config_json":"e30="}}],
          "shared_app_presets":[{"id":"p","name":"Games","packages":["a.exe"],"destination":"vpn","labels":{"en":"G"}}],
          "free_domestic_policy":{"version":"v1","country_code":"RU","direct_domains":["ya.ru"]},
          "provisioning":{"started_at":"2026-05-01T11:50:00Z","elapsed_seconds":"30","eta_seconds":600,
                          "sibling_ready_available":true,"sibling_region":" ams "},
          "operation":{"kind":"restart","since":"2026-05-01T11:59:00Z","phase":"starting_services"},
          "share_load":{"seats":3},"connection_health":{"needs_fix":true,"reason":"dns","failures":2},
          "split_exit":{"state":"down","entry":" 5 ","via":"6","others_exit":true},
          "renewal_date":"2027-01-01","extra":{"kept":[1,2]}})",
      R"({"id":"free:saved","vpn_tier":"free","corporate_organization_id":9,"access":"Corporate"})",
  };
  for (const char* record : records) {
    const ActiveServicePtr first = read(record);
    // The second reading happens five hours later on purpose. If toJson did not carry the receive
    // time, provisioning and operation would take the new time and differ from the first reading.
    const ActiveServicePtr again = ActiveService::fromJson(first->toJson(), kNow + std::chrono::hours(5));
    EXPECT_EQ(again->toJson(), first->toJson()) << record;
    // The fields are compared as well as the JSON, because a value that toJson forgot would be
    // missing from both written forms and they would still be equal.
    EXPECT_EQ(again->fields().provisioning, first->fields().provisioning) << "the receive time is kept: " << record;
    EXPECT_EQ(again->fields().operation, first->fields().operation) << record;
    EXPECT_EQ(again->fields().countryNames, first->fields().countryNames) << record;
    EXPECT_EQ(again->fields().sharedAppPresets, first->fields().sharedAppPresets) << record;
    EXPECT_EQ(again->fields().freeDomesticPolicy, first->fields().freeDomesticPolicy) << record;
    EXPECT_EQ(again->fields().splitExit, first->fields().splitExit) << record;
    EXPECT_EQ(again->fields().connectionHealth, first->fields().connectionHealth) << record;
    EXPECT_EQ(again->fields().shareLoad, first->fields().shareLoad) << record;
  }
  const ActiveServicePtr full = read(records[1]);
  EXPECT_EQ(full->label(), "SHARED VPN");
  EXPECT_EQ(full->entryKind(), "ru");
  // " MOW " is trimmed and lower-cased, as is the mode "Auto" on the next line.
  EXPECT_EQ(full->entryCity(), "mow");
  EXPECT_EQ(full->entryCityMode(), "auto");
  // Sent as the text "12", held as a number, and written as a number further down.
  EXPECT_EQ(full->shareId(), 12);
  EXPECT_EQ(full->serverRegion(), " mow1") << "a region is stored as sent";
  EXPECT_EQ(full->ipv4Value(), "192.0.2.1");
  EXPECT_EQ(full->ipv6Value(), "") << "an empty address is present";
  // The relay keeps a protocol list of its own, apart from the protocols member of the same
  // record.
  EXPECT_EQ(full->relayServiceProtocols().size(), 1u);
  EXPECT_EQ(full->renewalDate(), "2027-01-01");
  EXPECT_EQ(full->toJson()["extra"], parse(R"({"kept":[1,2]})")) << "members the model does not know are carried";
  EXPECT_EQ(full->toJson()["share_id"], 12) << "written as a number";
}

TEST(ActiveServiceJson, LenientReads) {
  struct Case {
    const char* name;
    const char* json;
    std::function<void(const ActiveService&)> check;
  };
  // Each case carries its own check, since the cases look at different accessors. A new lenient
  // rule is added as one more entry with a name, a record and a lambda.
  const Case cases[] = {
      {"numeric id", R"({"id":42})", [](const ActiveService& s) { EXPECT_EQ(s.id(), "42"); }},
      {"numbers and booleans under text keys", R"({"id":"a","location":5,"label":true,"flag":null})",
       [](const ActiveService& s) {
         // Numbers and booleans under text keys turn into their text form, while null reads as
         // empty text.
         EXPECT_EQ(s.location(), "5");
         EXPECT_EQ(s.label(), "true");
         EXPECT_EQ(s.flag(), "");
       }},
      {"a flag is true only for JSON true", R"({"id":"a","split_tunneling":"true","auto_renew":1,"relay_enabled":true})",
       [](const ActiveService& s) {
         // Neither the text "true" nor the number 1 switches these flags on, and neither is an
         // error. The address switches are stricter: there a wrong type makes the reading throw.
         EXPECT_FALSE(s.splitTunneling());
         EXPECT_FALSE(s.autoRenew());
         EXPECT_TRUE(s.relayEnabled());
       }},
      {"null strict booleans take their defaults", R"({"id":"a","ipv4_enabled":null,"ipv6_enabled":null})",
       [](const ActiveService& s) {
         // Null counts as absent for these strict switches, so each keeps its own default: on for
         // IPv4, off for IPv6.
         EXPECT_TRUE(s.ipv4Enabled());
         EXPECT_FALSE(s.ipv6Enabled());
       }},
      {"share and exit ids as numeric text, or other text",
       R"({"id":"a","share_id":"17","paired_exit_service_id":"x"})",
       [](const ActiveService& s) {
         // Both ids accept numeric text, so "17" reads as 17. The two differ when the text is no
         // number: the paired exit becomes an empty optional here, the share id becomes 0 in the
         // next case.
         EXPECT_EQ(s.shareId(), 17);
         EXPECT_EQ(s.pairedExitServiceId(), std::nullopt);
       }},
      {"unreadable share id", R"({"id":"a","share_id":"seven","paired_exit_service_id":"9"})",
       [](const ActiveService& s) {
         EXPECT_EQ(s.shareId(), 0);
         EXPECT_EQ(s.pairedExitServiceId(), 9);
       }},
      {"speed limit only as an integer", R"({"id":"a","entry_speed_limit_mbps":"100"})",
       [](const ActiveService& s) { EXPECT_EQ(s.entrySpeedLimitMbps(), std::nullopt); }},
      {"blank entry city", R"({"id":"a","entry_city":"   ","entry_kind":"  "})",
       [](const ActiveService& s) {
         // Text made of spaces alone counts as not sent, so callers need not test for an empty
         // city or kind.
         EXPECT_EQ(s.entryCity(), std::nullopt);
         EXPECT_EQ(s.entryKind(), std::nullopt);
       }},
      {"empty region", R"({"id":"a","server_region":""})",
       [](const ActiveService& s) { EXPECT_EQ(s.serverRegion(), std::nullopt); }},
      {"a cancelled service drops its set-up",
       R"({"id":"a","status":" CANCELLED ","provisioning":{"eta_seconds":60}})",
       [](const ActiveService& s) {
         // " CANCELLED " matches after trimming and ignoring case. The set-up is dropped while
         // reading, so a later toJson cannot bring it back.
         EXPECT_FALSE(s.provisioning());
         EXPECT_FALSE(s.toJson().contains("status")) << "status is read, never stored";
       }},
      {"an active service keeps it", R"({"id":"a","status":"active","provisioning":{}})",
       [](const ActiveService& s) { EXPECT_TRUE(s.provisioning()); }},
      {"names that are no list, and elements that are no map",
       R"({"id":"a","country_names":"Germany","city_names":[3,{"lang":"en","name":""},{"name":"Köln"}]})",
       [](const ActiveService& s) {
         // A text where a list belongs gives an empty list. Inside a real list the element 3 is
         // skipped, but maps with a missing or empty member stay, with the gap filled by empty
         // text.
         EXPECT_TRUE(s.countryNames().empty());
         EXPECT_EQ(s.cityNames(), (std::vector<LocalizedName>{{"en", ""}, {"", "Köln"}}));
       }},
      {"protocols that are no list", R"({"id":"a","protocols":{"id":"wireguard"},"dns_servers":"1.1.1.1"})",
       [](const ActiveService& s) {
         EXPECT_TRUE(s.protocols().empty());
         EXPECT_TRUE(s.dnsServers().empty());
       }},
      {"presets: only maps", R"({"id":"a","shared_app_presets":[1,{"id":"p","name":"n","destination":"elsewhere"}]})",
       [](const ActiveService& s) {
         // ASSERT stops this check if the list is empty, because the next line indexes element 0.
         // The number 1 was skipped, and the preset stays even though its destination is unknown
         // and reads as empty.
         ASSERT_EQ(s.sharedAppPresets().size(), 1u);
         EXPECT_EQ(s.sharedAppPresets()[0].destination(), "");
       }},
      {"an invalid domestic policy is none", R"({"id":"a","free_domestic_policy":{"version":"v","country_code":"ru"}})",
       [](const ActiveService& s) { EXPECT_FALSE(s.freeDomesticPolicy()); }},
      {"nested records that are no objects", R"({"id":"a","share_load":3,"split_exit":{"state":"up","entry":"5"},
          "connection_health":[],"operation":{"kind":"  "}})",
       [](const ActiveService& s) {
         // Being an object is not enough: split_exit here has no via, and the operation has a
         // blank kind, and both read as none.
         EXPECT_FALSE(s.shareLoad() || s.splitExit() || s.connectionHealth() || s.operation());
       }},
  };
  for (const Case& c : cases) {
    // The checks inside the lambdas do not print the record, so the case name is attached to their
    // failures here.
    SCOPED_TRACE(c.name);
    // The temporary pointer lives until the end of this statement, which keeps the referenced
    // service alive for the whole check.
    c.check(*read(c.json));
  }
}

TEST(ActiveServiceJson, TheTiersAreIndependentAfterReading) {
  const ActiveServicePtr s = read(R"({"id":"a","service_tier":"shared"})");
  EXPECT_EQ(s->serviceTier(), ConsumerVpnTier::shared);
  // vpn_tier is not filled in from service_tier; it keeps its own default. Both keys are written,
  // so the difference survives the round trip that follows.
  EXPECT_EQ(s->vpnTier(), "personal");
  const ActiveServicePtr back = ActiveService::fromJson(s->toJson(), kNow);
  EXPECT_EQ(back->serviceTier(), ConsumerVpnTier::shared);
  EXPECT_EQ(back->vpnTier(), "personal");
  EXPECT_EQ(read(R"({"id":"a","vpn_tier":"free"})")->serviceTier(), ConsumerVpnTier::free) << "vpn_tier stands in";
  // A null service_tier counts as absent and lets vpn_tier decide.
  EXPECT_EQ(read(R"({"id":"a","service_tier":null,"vpn_tier":"shared"})")->serviceTier(), ConsumerVpnTier::shared);
  // An unknown word is not the same as an absent one. "FREE" does not match, because the case
  // matters, and the tier falls to personal even though vpn_tier says free.
  EXPECT_EQ(read(R"({"id":"a","service_tier":"FREE","vpn_tier":"free"})")->serviceTier(), ConsumerVpnTier::personal);
}

TEST(ActiveServiceJson, RecordsThatCannotBeRead) {
  // Three groups throw: values that are no object, ids that are missing, empty, null or boolean,
  // and address switches that are not boolean. A numeric id is fine, as the lenient cases show
  // with 42, and so is a null ipv4_enabled.
  for (const char* bad : {R"([])", R"("x")", R"({})", R"({"name":"x"})", R"({"id":""})", R"({"id":null})",
                          R"({"id":true})", R"({"id":"a","ipv4_enabled":"true"})", R"({"id":"a","ipv6_available":1})",
                          R"({"id":"a","ipv4_disable_available":{}})", R"({"id":"a","ipv6_enabled":"false"})"}) {
    EXPECT_THROW(read(bad), ActiveServiceFormatException) << bad;
  }
}

TEST(ActiveServiceJson, EqualityAndHashFollowTheIdAlone) {
  const ActiveServicePtr a = read(R"({"id":"s","location":"oslo"})");
  const ActiveServicePtr b = read(R"({"id":"s","location":"rome"})");
  const ActiveServicePtr c = read(R"({"id":"t","location":"oslo"})");
  // Equal here means the same service, not the same content: oslo and rome compare equal. To find
  // out whether a service changed, compare toJson or the fields, as the round trip test does.
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);
  // Equal objects must hash alike or lookups in unordered containers would miss them, so the hash
  // may not take in the location.
  EXPECT_EQ(std::hash<ActiveService>{}(*a), std::hash<ActiveService>{}(*b));
}

TEST(ActiveServiceJson, CreateNormalisesAsReadingDoes) {
  // Designated initialisers have to follow the order in which the fields are declared, so moving a
  // field in the struct can stop this from compiling.
  const ActiveServicePtr s = ActiveService::create({.serviceTier = ConsumerVpnTier::free,
                                                    .splitTunneling = true,
                                                    .id = "free:saved",
                                                    .location = "FREE",
                                                    .label = "  Free  ",
                                                    .protocolId = "korvel-draxo",
                                                    .entryCity = " LED "});
  // Trimming and lower-casing happen in create too, so an object built in code obeys the same
  // rules as one that was read.
  EXPECT_EQ(s->label(), "Free");
  EXPECT_EQ(s->entryCity(), "led");
  const ActiveServicePtr back = ActiveService::fromJson(s->toJson(), kNow);
  // If create let an untidy value through, reading it back would tidy it and the two written forms
  // would differ.
  EXPECT_EQ(back->toJson(), s->toJson());
  EXPECT_TRUE(back->isFree());
  EXPECT_TRUE(back->enrollmentRequired());
}

}  // namespace
}  // namespace korvel::app
