#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "platform/win/wfp/wfp_port.h"

// The Linux engine that cannot filter (no nftables, or not allowed to change it) says so:
// its callers log that the DNS limit is not in force and refuse the reconnect hold, rather
// than believe filters that block nothing.

namespace korvel::platform::win {
namespace {

TEST(LinuxWfpPort, RefusesEveryFilterItCannotPutInForce) {
  auto port = makeLinuxWfpPort();
  WfpEngine engine;
  ASSERT_EQ(port->openEngine({.dynamic = true}, engine), 0u);
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
    if (inTransaction) {
      ASSERT_EQ(port->beginTransaction(engine), 0u);
    }
    std::uint64_t id = 0;
    EXPECT_EQ(port->addFilter(engine, {"block", WfpLayer::aleAuthConnectV4, WfpAction::block, 1, {}}, &id),
              code(Win32Error::notSupported));
    EXPECT_EQ(id, 0u);
  }
  EXPECT_EQ(port->abortTransaction(engine), 0u);
  EXPECT_EQ(port->closeEngine(engine), 0u);
}

}  // namespace
}  // namespace korvel::platform::win
