// The free tier's split rules kept on this device.

#include "app/features/split_tunnel/split_tunnel_free_rules.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Members are initialised in order, so the executor scope is in place before prefs awaits its
// instance.
class SplitTunnelFreeRulesTest : public testing::AppLoopTest {
 protected:
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
};

TEST_F(SplitTunnelFreeRulesTest, TheOwnersKeyGoesBeforeThePlainOne) {
  EXPECT_FALSE(isSplitTunnelPerDeviceOnly(*prefs, "o1"));
  await(prefs->setBool("split_tunnel_per_device_only", true));
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*prefs, "o1"));
  // A stored false counts as an answer: it hides the plain key's true for o1, while o2, with no
  // key of its own, still reads true.
  await(prefs->setBool("split_tunnel_per_device_only:o1", false));
  EXPECT_FALSE(isSplitTunnelPerDeviceOnly(*prefs, "o1"));
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*prefs, "o2"));
}

TEST_F(SplitTunnelFreeRulesTest, RulesAreWrittenForTheOwnerAndReadBackAsObjects) {
  EXPECT_FALSE(readLocalFreeSplitRules(*prefs, "o1"));
  await(writeLocalFreeSplitRules(prefs, {json::parse(R"({"target":"a.de"})").value()}, "o1"));
  ASSERT_TRUE(readLocalFreeSplitRules(*prefs, "o1"));
  EXPECT_EQ(readLocalFreeSplitRules(*prefs, "o1")->size(), 1u);
  // Only o1 was written, so the write must fill the plain key as well.
  EXPECT_EQ(readLocalFreeSplitRules(*prefs, "o2")->size(), 1u) << "the plain key for other owners";
  await(prefs->setString("split_tunnel_local_free_split_rules:o3", R"([{"target":"b.de"},7,"x"])"));
  EXPECT_EQ(readLocalFreeSplitRules(*prefs, "o3")->size(), 1u) << "only objects";
  // The plain key still holds the rule written above, so an unreadable list under the owner's own
  // key ends the reading and does not fall back to the plain one.
  for (const char* bad : {"", "{}", "[", "null"}) {
    ASSERT_TRUE(await(prefs->setString("split_tunnel_local_free_split_rules:o4", bad)));
    EXPECT_FALSE(readLocalFreeSplitRules(*prefs, "o4")) << bad;
  }
}

}  // namespace
}  // namespace korvel::app
