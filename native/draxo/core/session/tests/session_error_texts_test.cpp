// What a failed session says: the code by number and name, and which side or step failed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

using SessionErrorTextsTest = SessionFixture;

// A node that floods pings while it reads nothing: our pongs fill the control queues, and
// the text says that the node does not read them.
TEST_F(SessionErrorTextsTest, APingFloodNamesTheFullQueueTowardsTheNode) {
  ASSERT_TRUE(establish());
  node.hold();
  for (std::size_t i = 0; i < 2 * (kControlQueue + kOverflowQueue) && !session->Err(); ++i) {
    node.send(counterFrame(Type::Ping, 0, i + 1));
    idle();
  }
  idle();
  const runtime::Error failed = session->Err();
  EXPECT_EQ(codeOfError(failed), LimitExceeded) << failed;
  EXPECT_EQ(failed.message(), "draxo error 7 (LimitExceeded): control frames for the node beyond 16384 queued: "
                              "the node does not read our answers while it sends requests");
}

}  // namespace
}  // namespace korvel::core::draxo
