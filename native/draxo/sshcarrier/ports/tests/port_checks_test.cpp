#include "native/draxo/sshcarrier/ports/port_checks.h"

#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include <gtest/gtest.h>

namespace korvel::core::ports {
namespace {

TEST(PortChecksTest, AnAlternateOnAnotherPortFailsTerminally) {
  std::vector<draxo::SSHConfig> endpoints(2);
  endpoints[0].Address = "192.0.2.1:443";
  endpoints[1].Address = "192.0.2.2:443";
  endpoints[1].AlternateAddress = "[2001:db8::2]:22";
  std::vector<std::pair<int, int>> asked;
  const runtime::Error err = verifyCarrierPorts(4, 2, [&](int endpoint, int slot) {
    asked.emplace_back(endpoint, slot);
    return endpoints[static_cast<std::size_t>(endpoint)];
  });
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "draxo error 4: DRAXO carrier port is invalid");
  EXPECT_EQ(draxo::codeOf(err), draxo::PolicyDenied);
  EXPECT_TRUE(isTerminalCarrierError(err));
  EXPECT_EQ(asked.size(), 5u);  // every slot of endpoint 0, then the first of endpoint 1

  endpoints[1].AlternateAddress = "[2001:db8::2]:443";
  EXPECT_FALSE(verifyCarrierPorts(4, 2, [&](int endpoint, int) { return endpoints[static_cast<std::size_t>(endpoint)]; }));
}

}  // namespace
}  // namespace korvel::core::ports
