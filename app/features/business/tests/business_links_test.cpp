/*
 * Checks that reads of the pending invitation see the writes issued before them, and that an empty
 * token clears it. The links object is shared by the process, so the fixture clears it around each
 * test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/business/business_links.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

class BusinessLinksTest : public testing::AppLoopTest {
 protected:
  BusinessLinksTest() { await(links.clear()); }
  ~BusinessLinksTest() override { await(links.clear()); }

  // Members are built before the constructor's body runs, so this scope is already active when the
  // first clear is awaited.
  async::Executor::Scope scope{executor};
  BusinessLinks& links = BusinessLinks::instance();
};

TEST_F(BusinessLinksTest, ReadsWaitForTheWritesBeforeThem) {
  std::vector<std::optional<std::string>> announced;
  auto listening = links.pendingToken.addScopedListener([&] { announced.push_back(links.pendingToken.value()); });
  async::Future<void> first = links.setPending("invite-1");
  async::Future<std::optional<std::string>> afterFirst = links.pending();
  // Issued before the first read is awaited: afterFirst must still give "invite-1".
  async::Future<void> second = links.setPending("invite-2");
  async::Future<std::optional<std::string>> afterSecond = links.pending();
  EXPECT_EQ(await(afterFirst), "invite-1");
  EXPECT_EQ(await(afterSecond), "invite-2");
  EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{"invite-1", "invite-2"}));
}

TEST_F(BusinessLinksTest, AnEmptyTokenClearsThePendingInvitation) {
  await(links.setPending("invite-1"));
  await(links.setPending(std::string()));
  EXPECT_EQ(await(links.pending()), std::nullopt);
  EXPECT_EQ(links.pendingToken.value(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
