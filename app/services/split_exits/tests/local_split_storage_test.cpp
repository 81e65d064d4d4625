// The split settings kept on this device: the plain and the account's keys, which one a read
// takes, what cannot be read, and a store that does not keep a write. Real preferences over a
// storage whose writes can be refused.

#include "app/services/split_exits/local_split_storage.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

class LocalSplitStorageTest : public testing::LocalStoreTest {
 protected:
  std::shared_ptr<Preferences> p = prefs();

  // text and put go straight to the preferences, past the functions under test, so a test can
  // plant any stored text and see exactly which key was written.
  std::optional<std::string> text(const std::string& key) { return p->getString(key); }
  // A failed ASSERT_TRUE returns from put alone; the calling test goes on.
  void put(const std::string& key, const std::string& value) { ASSERT_TRUE(await(p->setString(key, value))); }
  LocationSplitConfig config(const char* json) { return LocationSplitConfig::fromJson(json::parse(json).value()); }
};

TEST_F(LocalSplitStorageTest, ScopesAreTrimmedAndABlankScopeUsesThePlainKey) {
  // Trimming comes before the blank check: " \t" becomes empty and gives the plain key, while " 41
  // " and "41" end up at the same key with the suffix ":41".
  const std::tuple<const char*, const char*> cases[] = {
      {"", "split_tunnel_local_location_config"},
      {" \t", "split_tunnel_local_location_config"},
      {" 41 ", "split_tunnel_local_location_config:41"},
      {"41", "split_tunnel_local_location_config:41"},
  };
  for (const auto& [scope, key] : cases) EXPECT_EQ(scopedSplitPrefKey(LocalSplitKeys::locationConfig, scope), key);
}

TEST_F(LocalSplitStorageTest, EveryValueIsWrittenUnderThePlainAndTheScopedKey) {
  // The scope has blanks around it here, yet the value is looked for under ":a" below, so the
  // write trims its scope as the key function does.
  settleVoid(writeLocalLocationSplitConfig(p, config(R"({"revision":2,"entry_service_id":"11"})"), " a "));
  settleVoid(writeLocalRelayRulesRaw(p, R"([{"id":"local_1"}])", "a"));
  settleVoid(writeLocalFreeSplitRules(p, {json::parse(R"({"target":"x.example"})").value()}, "a"));
  settleVoid(setSplitTunnelPerDeviceOnly(p, true, "a"));
  // Fields left out of the configuration are written with their defaults: "direct" for others, and
  // empty presets and rules. Passing the expected text through parse and dump keeps its spacing
  // out of the comparison.
  const char* written = R"({"revision":2,"entry_service_id":"11","others":"direct","presets":[],"rules":[]})";
  EXPECT_EQ(text("split_tunnel_local_location_config"), json::parse(written).value().dump());
  EXPECT_EQ(text("split_tunnel_local_location_config:a"), json::parse(written).value().dump());
  EXPECT_EQ(text("split_tunnel_local_relay_rules"), R"([{"id":"local_1"}])");
  EXPECT_EQ(text("split_tunnel_local_relay_rules:a"), R"([{"id":"local_1"}])");
  EXPECT_EQ(text("split_tunnel_local_free_split_rules:a"), R"([{"target":"x.example"}])");
  EXPECT_EQ(p->getBool("split_tunnel_per_device_only"), true);
  EXPECT_EQ(p->getBool("split_tunnel_per_device_only:a"), true);

  // The writes above have raised the counter, so it starts again from zero to count the next call
  // alone.
  storage->writeCount = 0;
  settleVoid(writeLocalRelayRulesRaw(p, "[]", ""));
  EXPECT_EQ(storage->writeCount, 1) << "a blank scope writes the plain key alone";
}

TEST_F(LocalSplitStorageTest, AnAccountWithoutItsOwnValueReadsThePlainOne) {
  // This leaves "11" under both the plain key and ":a". Account "b" has no key of its own yet, so
  // its read falls back to the plain one.
  settleVoid(writeLocalLocationSplitConfig(p, config(R"({"entry_service_id":"11"})"), "a"));
  const std::optional<LocationSplitConfig> b = readLocalLocationSplitConfig(*p, "b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->entryServiceId, "11") << "the plain key holds what any account wrote last";
  // Now the plain key and ":b" hold "22" while ":a" still holds "11". Account "a" therefore sees
  // its own value, and the blank scope sees the newest.
  settleVoid(writeLocalLocationSplitConfig(p, config(R"({"entry_service_id":"22"})"), "b"));
  EXPECT_EQ(readLocalLocationSplitConfig(*p, "a")->entryServiceId, "11") << "a's own key stays a's";
  EXPECT_EQ(readLocalLocationSplitConfig(*p, "")->entryServiceId, "22");

  put("split_tunnel_local_relay_rules", "[1]");
  // What decides the fallback is whether the scoped key exists, not whether its text is of use.
  put("split_tunnel_local_relay_rules:c", "");
  EXPECT_EQ(readLocalRelayRulesRaw(*p, "c"), "") << "an empty scoped text counts as present";
  EXPECT_EQ(readLocalRelayRulesRaw(*p, "d"), "[1]");
  // The plain key still holds the readable configuration with "22" from above, so a fallback would
  // return a value here. Getting none shows that an unreadable scoped text ends the read.
  put("split_tunnel_local_location_config:c", "");
  EXPECT_FALSE(readLocalLocationSplitConfig(*p, "c")) << "and is not replaced by the plain text";
}

TEST_F(LocalSplitStorageTest, TheScopedFlagWinsOverThePlainOne) {
  // With neither key stored the flag reads as false.
  EXPECT_FALSE(isSplitTunnelPerDeviceOnly(*p, "b"));
  ASSERT_TRUE(await(p->setBool("split_tunnel_per_device_only", true)));
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*p, "b"));
  // A stored false is not the same as a missing flag: it hides the plain true for "b", while "c",
  // which has no key, still reads true.
  ASSERT_TRUE(await(p->setBool("split_tunnel_per_device_only:b", false)));
  EXPECT_FALSE(isSplitTunnelPerDeviceOnly(*p, "b"));
  EXPECT_FALSE(isSplitTunnelPerDeviceOnly(*p, " b "));
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*p, "c"));
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*p, ""));
}

TEST_F(LocalSplitStorageTest, WhatCannotBeReadReadsAsNone) {
  // Three of these are valid JSON but not objects, one is cut off, and one is an object whose
  // revision is a text instead of a number. Each has to come back as no configuration rather than
  // as an exception or a half-filled one.
  for (const char* stored : {"[]", R"({"revision":"3"})", "{", "null", R"("text")"}) {
    put("split_tunnel_local_location_config", stored);
    EXPECT_FALSE(readLocalLocationSplitConfig(*p, "")) << stored;
  }
  put("split_tunnel_local_location_config", std::string(kLocalSplitTextBytes + 1, ' '));
  EXPECT_FALSE(readLocalLocationSplitConfig(*p, "")) << "a text past the bound is not read";

  // Rules are filtered one by one, but the text as a whole must be an array. In
  // [5,{"target":"a"},"x"] the number and the string are dropped and one object remains, so the
  // count is 1. An empty array is a list of 0 rules, which differs from none; an object, a broken
  // text and an empty text give none.
  const std::pair<const char*, std::optional<std::size_t>> rules[] = {
      {R"([5,{"target":"a"},"x"])", 1u}, {"[]", 0u}, {R"({"target":"a"})", std::nullopt}, {"[", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [stored, count] : rules) {
    put("split_tunnel_local_free_split_rules", stored);
    const std::optional<std::vector<json::Json>> read = readLocalFreeSplitRules(*p, "");
    EXPECT_EQ(read ? std::optional<std::size_t>(read->size()) : std::nullopt, count) << stored;
  }
  // This test wrote no relay rules under either key, so there is nothing to fall back to.
  EXPECT_FALSE(readLocalRelayRulesRaw(*p, "nobody"));
}

TEST_F(LocalSplitStorageTest, AWriteTheStoreDoesNotKeepFailsAndLeavesTheScopedKey) {
  // The old value has to be planted before the storage starts refusing, since put itself requires
  // its write to succeed.
  put("split_tunnel_local_relay_rules:a", "old");
  storage->writes = testing::ScriptedPreferencesStorage::Writes::refuse;
  // The future is kept instead of awaited, so that its error can be looked at. The plain key is
  // tried first, and its refusal ends the operation before ":a" is touched.
  toolkit::async::Future<void> write = settle(writeLocalRelayRulesRaw(p, "new", "a"));
  ASSERT_TRUE(write.hasError());
  EXPECT_THROW(std::rethrow_exception(write.error()), LocalSplitStorageException);
  EXPECT_EQ(text("split_tunnel_local_relay_rules:a"), "old") << "the scoped key is written only after the plain one";

  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  // Here any error will do; its type is not checked, so the future is let go afterwards without
  // reading it.
  toolkit::async::Future<void> flag = settle(setSplitTunnelPerDeviceOnly(p, true, "a"));
  EXPECT_TRUE(flag.hasError()) << "a failing storage fails the write";
  flag.ignore();
}

TEST(SplitTunnelPresetsTest, TheCatalogueKeepsItsOrderAndIsSearchedByExactId) {
  auto ids = [](const std::vector<SplitTunnelPreset>& list) {
    std::vector<std::string> out;
    for (const SplitTunnelPreset& preset : list) out.push_back(preset.id);
    return out;
  };
  // Order is part of the contract, as pages show the lists as they stand; a reordered list fails
  // here.
  EXPECT_EQ(ids(generalSplitTunnelPresets()), (std::vector<std::string>{"streaming", "social_media", "banking_finance"}));
  EXPECT_EQ(ids(quickSplitTunnelPresets()),
            (std::vector<std::string>{"ozon", "wildberries", "gosuslugi", "youtube", "yandex_kinopoisk"}));
  EXPECT_EQ(ids(recommendedSplitTunnelPresets()),
            (std::vector<std::string>{"ru_banks_marketplaces_direct", "ir_banks_services_direct", "blocked_media_ai_vpn",
                                      "lan_corporate_direct"}));
  const std::pair<const char*, std::size_t> counts[] = {
      {"streaming", 5},  {"social_media", 5}, {"banking_finance", 5},   {"ozon", 3},
      {"wildberries", 3}, {"gosuslugi", 2},    {"youtube", 5},           {"yandex_kinopoisk", 6},
      {"ru_banks_marketplaces_direct", 47},    {"ir_banks_services_direct", 27}, {"blocked_media_ai_vpn", 22},
      {"lan_corporate_direct", 5}};
  for (const auto& [id, count] : counts) {
    const SplitTunnelPreset* preset = findSplitTunnelPreset(id);
    // The lines below dereference the pointer, so the test must stop here if the id is not found.
    ASSERT_NE(preset, nullptr) << id;
    EXPECT_EQ(preset->targets.size(), count) << id;
    // Sorting brings equal targets next to each other, where adjacent_find sees them. It works on
    // a copy because the preset is constant.
    std::vector<std::string> sorted = preset->targets;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << id << " lists a target twice";
  }
  // These two presets have a key that differs from their id, so a name built from the id by
  // mistake would show here.
  EXPECT_EQ(findSplitTunnelPreset("banking_finance")->nameKey, "split_tunnel_preset_banking_name");
  EXPECT_EQ(findSplitTunnelPreset("ru_banks_marketplaces_direct")->descriptionKey,
            "split_tunnel_preset_ru_banks_direct_description");
  // The search neither strips a "custom:" prefix nor ignores case, though "streaming" and
  // "youtube" both exist.
  EXPECT_EQ(findSplitTunnelPreset("custom:streaming"), nullptr);
  EXPECT_EQ(findSplitTunnelPreset("YouTube"), nullptr);
}

}  // namespace
}  // namespace korvel::app
