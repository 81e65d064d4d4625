#include "lib/ssh/window.h"

#include <gtest/gtest.h>

namespace korvel::ssh {
namespace {

TEST(ReceiveWindowTest, AnOverrunIsRefusedAndSpendsNothing) {
  ReceiveWindow window(100);
  EXPECT_TRUE(window.spend(60));
  EXPECT_FALSE(window.spend(41));
  EXPECT_EQ(window.remaining(), 40u);
  EXPECT_TRUE(window.spend(40));
  EXPECT_FALSE(window.spend(1));
}

TEST(ReceiveWindowTest, GrantsOnceHalfTheWindowWasReleased) {
  ReceiveWindow window(100);
  ASSERT_TRUE(window.spend(100));
  window.release(49);
  EXPECT_FALSE(window.takeGrant()) << "small grants wait";
  window.release(1);
  EXPECT_EQ(window.takeGrant(), 50u);
  EXPECT_EQ(window.remaining(), 50u);
  EXPECT_FALSE(window.takeGrant()) << "a grant is given once";
}

TEST(ReceiveWindowTest, AResizedWindowGrantsUpToItsNewSize) {
  // Larger: the next grant brings the peer's credit and the unread bytes up to it.
  ReceiveWindow larger(100);
  ASSERT_TRUE(larger.spend(100));
  larger.release(60);
  larger.resize(400);
  EXPECT_EQ(larger.takeGrant(), 360u);
  EXPECT_EQ(larger.remaining(), 360u);

  // Smaller: what was granted stays, and no grant comes until the credit and the unread
  // bytes are half the new size or less.
  ReceiveWindow smaller(400);
  ASSERT_TRUE(smaller.spend(400));
  smaller.resize(100);
  smaller.release(300);
  EXPECT_FALSE(smaller.takeGrant()) << "100 unread: no room";
  smaller.release(50);
  EXPECT_EQ(smaller.takeGrant(), 50u);
  EXPECT_TRUE(smaller.spend(50));
  EXPECT_FALSE(smaller.spend(1)) << "the peer's credit is the new size";
}

TEST(SendWindowTest, TakesWhatIsLeftAndCapsAdjustments) {
  SendWindow window(10);
  EXPECT_EQ(window.take(25), 10u);
  EXPECT_EQ(window.take(5), 0u);
  window.grant(0xFFFFFFFFu);
  window.grant(0xFFFFFFFFu);
  EXPECT_EQ(window.remaining(), SendWindow::kMax) << "a window never exceeds 2^32 - 1";
}

}  // namespace
}  // namespace korvel::ssh
