#include "app/services/local_stores/russia_protocol_policy.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"

namespace korvel::app {
namespace {

class RussiaProtocolPolicyTest : public testing::LocalStoreTest {
 protected:
  RussiaProtocolPolicy policy;
};

TEST_F(RussiaProtocolPolicyTest, RecordedCountryIsTrimmedUpperCasedAndNeverCleared) {
  settleVoid(policy.recordNetworkCountry("  ru "));
  EXPECT_EQ(policy.networkCountry(), "RU");
  EXPECT_EQ(prefs()->getString(RussiaProtocolPolicy::kPreferenceKey), "RU");
  settleVoid(policy.recordNetworkCountry("   "));
  EXPECT_EQ(policy.networkCountry(), "RU");
  EXPECT_EQ(prefs()->getString(RussiaProtocolPolicy::kPreferenceKey), "RU");
}

TEST_F(RussiaProtocolPolicyTest, KnownCountryDecidesAndOtherwiseTheLanguage) {
  EXPECT_TRUE(policy.likelyRussia("RU"));
  EXPECT_FALSE(policy.likelyRussia("en"));
  settleVoid(policy.recordNetworkCountry("de"));
  EXPECT_FALSE(policy.likelyRussia("ru"));
  settleVoid(policy.recordNetworkCountry("RU"));
  EXPECT_TRUE(policy.likelyRussia("en"));
}

TEST_F(RussiaProtocolPolicyTest, WarnsOnlyForAnotherProtocolWhenDraxoIsOffered) {
  struct Case {
    const char* picked;
    bool draxoOffered;
    bool warn;
  };
  const Case cases[] = {{"wireguard", true, true}, {"draxo", true, false}, {"wireguard", false, false}};
  for (const Case& c : cases) EXPECT_EQ(policy.warnOnPick("ru", c.picked, c.draxoOffered), c.warn) << c.picked;
}

TEST_F(RussiaProtocolPolicyTest, LoadTakesTheStoredCountryUnlessOneWasRecordedMeanwhile) {
  await(prefs()->setString(RussiaProtocolPolicy::kPreferenceKey, "RU"));
  RussiaProtocolPolicy restarted;
  settleVoid(restarted.load());
  EXPECT_EQ(restarted.networkCountry(), "RU");

  Preferences::setStorage(storage);  // the load reads the storage again, so it waits
  toolkit::async::Future<void> loading = policy.load();
  policy.recordNetworkCountry("fi").ignore();
  settleVoid(loading);
  EXPECT_EQ(policy.networkCountry(), "FI");
}

}  // namespace
}  // namespace korvel::app
