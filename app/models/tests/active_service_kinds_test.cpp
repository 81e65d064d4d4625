/*
 * Checks the questions ActiveService answers about a record: what kind of service it is, whether
 * it lies in Russia, and whether a paid Russian entry may be offered for it. Each test is a table
 * of small JSON records with the expected answers, read through fromJson and compared row by row.
 * The answers are derived from several members at once, such as the id prefix, tiers, access and
 * billing mode, and they may overlap. Most rows set a single member beyond the id, so a failing
 * row points to the rule that broke.
 */
#include "app/models/active_service.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

ActiveServicePtr read(const std::string& text) {
  // The fixed receive time keeps the clock out of the results.
  return ActiveService::fromJson(json::parse(text).value(), *time::parseIso8601("2026-05-01T12:00:00Z"));
}

TEST(ActiveServiceKinds, WhatKindOfServiceARecordIs) {
  struct Case {
    const char* json;
    bool free, shared, guest, corporate, external, manageable, guestTest, wireguard;
  };
  // The kinds are not exclusive: service_tier free with vpn_tier shared is both free and shared,
  // and a corporate service is also a guest. An organisation id makes a service corporate even
  // when access says owner. Tier words and the guest-test billing modes must match exactly, so
  // "FREE" and "Nopay" do not count.
  const Case cases[] = {
      // json                                                         free   shared guest  corp   ext    manage test   wg
      {R"({"id":"a"})",                                               false, false, false, false, false, true,  false, true},
      {R"({"id":"a","service_tier":"free"})",                         true,  false, false, false, false, true,  false, false},
      {R"({"id":"a","vpn_tier":"free"})",                             true,  false, false, false, false, true,  false, false},
      {R"({"id":"free:saved"})",                                      true,  false, false, false, false, true,  false, false},
      {R"({"id":"a","service_tier":"FREE"})",                         false, false, false, false, false, true,  false, true},
      {R"({"id":"a","service_tier":"free","vpn_tier":"shared"})",     true,  true,  false, false, false, true,  false, false},
      {R"({"id":"a","vpn_tier":"shared"})",                           false, true,  false, false, false, true,  false, false},
      {R"({"id":"a","access":"guest"})",                              false, false, true,  false, false, false, false, true},
      {R"({"id":"a","access":"corporate"})",                          false, false, true,  true,  false, false, false, false},
      {R"({"id":"a","access":"owner","corporate_organization_id":"org"})", false, false, true, true, false, false, false, false},
      {R"({"id":"a","access":"external"})",                           false, false, false, false, true,  false, false, true},
      {R"({"id":"a","billing_mode":"external_justhost"})",            false, false, false, false, true,  false, false, true},
      {R"({"id":"nopay:1"})",                                         false, false, false, false, false, true,  true,  true},
      {R"({"id":"a","billing_mode":"guest_test"})",                   false, false, false, false, false, true,  true,  true},
      {R"({"id":"a","billing_mode":"nopay"})",                        false, false, false, false, false, true,  true,  true},
      {R"({"id":"a","billing_mode":"Nopay"})",                        false, false, false, false, false, true,  false, true},
  };
  for (const Case& c : cases) {
    const ActiveServicePtr s = read(c.json);
    EXPECT_EQ(s->isFree(), c.free) << c.json;
    EXPECT_EQ(s->isSharedVpn(), c.shared) << c.json;
    EXPECT_EQ(s->isGuest(), c.guest) << c.json;
    EXPECT_EQ(s->isCorporate(), c.corporate) << c.json;
    EXPECT_EQ(s->isExternal(), c.external) << c.json;
    // False in the guest, corporate and external rows. Free, shared and guest-test services can
    // still be managed.
    EXPECT_EQ(s->canManageInKorvel(), c.manageable) << c.json;
    EXPECT_EQ(s->isGuestTest(), c.guestTest) << c.json;
    // Free, shared and corporate services lose wireguard; plain guest and external ones keep it.
    EXPECT_EQ(s->allowsVpnProtocol("wireguard"), c.wireguard) << c.json;
    // Expected for every row, and with spaces and capitals in the name, so the protocol name is
    // normalised before it is compared.
    EXPECT_TRUE(s->allowsVpnProtocol("  Korvel-Draxo ")) << c.json;
  }
}

TEST(ActiveServiceKinds, WhereTheLocationLies) {
  struct Case {
    const char* json;
    bool russia;
  };
  // One sign is enough, and each true row sends just one: the flag, the region prefix, a country
  // name in either language, or the location. The location may be a region code such as KAZ1 or a
  // city name, and "St Petersburg 2" matches despite its number. With no sign at all the answer is
  // false.
  const Case cases[] = {
      {R"({"id":"a","flag":" RU "})", true},
      {R"({"id":"a","server_region":"mow1"})", true},
      {R"({"id":"a","server_region":"  led7"})", true},        // prefix test, trimmed
      {R"({"id":"a","server_region":"ams1"})", false},
      {R"({"id":"a","country_names":[{"lang":"ru","name":" РОССИЯ "}]})", true},
      {R"({"id":"a","country_names":[{"lang":"en","name":"Russian Federation"}]})", true},
      {R"({"id":"a","location":"KAZ1"})", true},
      {R"({"id":"a","location":"mow1-2"})", false},              // a variant suffix is no region code
      {R"({"id":"a","location":"St Petersburg 2"})", true},
      {R"({"id":"a","location":"Новосибирск"})", true},
      {R"({"id":"a","location":"Berlin","flag":"de"})", false},
      {R"({"id":"a"})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json)->isRussiaLocation(), c.russia) << c.json;
}

TEST(ActiveServiceKinds, WhenAPaidRussianEntryMayBeOffered) {
  struct Case {
    const char* json;
    bool eligible;
    bool pairedEntryCity;
  };
  // A location in Russia, guest, corporate, free or external service, or an existing entry rules
  // the offer out. " Compensation " still matches, so here the billing mode is trimmed and its
  // case ignored, unlike in the guest-test rule.
  const Case cases[] = {
      {R"({"id":"a","location":"Berlin"})", true, false},
      {R"({"id":"a","location":"Moscow"})", false, false},
      {R"({"id":"a","access":"guest"})", false, false},
      {R"({"id":"a","access":"owner","corporate_organization_id":"o"})", false, false},
      {R"({"id":"free:1"})", false, false},
      {R"({"id":"a","access":"external"})", false, false},
      {R"({"id":"a","is_ru_auto_pair_entry":true})", false, true},
      {R"({"id":"a","paired_exit_service_id":"12"})", false, true},
      {R"({"id":"a","entry_kind":"ru"})", false, false},
      {R"({"id":"a","entry_free_forever":true})", false, false},
      {R"({"id":"a","billing_mode":" Compensation "})", false, false},
      {R"({"id":"a","billing_mode":"pair_entry_monthly"})", false, false},
      {R"({"id":"a","entry_city":"mow"})", true, true},
      {R"({"id":"a","entry_city_mode":"auto"})", true, true},
      {R"({"id":"a","entry_city_mode":"  "})", true, false},
  };
  for (const Case& c : cases) {
    const ActiveServicePtr s = read(c.json);
    // The two answers are independent. With entry_city "mow" the offer stays open although an
    // entry city is known, while entry_kind "ru" closes it without giving one. A blank
    // entry_city_mode counts as not sent.
    EXPECT_EQ(s->isEligibleForPaidRussianEntry(), c.eligible) << c.json;
    EXPECT_EQ(s->hasPairedEntryCity(), c.pairedEntryCity) << c.json;
  }
}

}  // namespace
}  // namespace korvel::app
