// A node that refuses every protocol 2 carrier by its exec command's exit status: Dial
// fails with the refusal the status stands for.

#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "testing/draxo_node/e2e2/e2e2_fixture.h"

namespace korvel::testing::draxo_node::e2e2 {
namespace {

struct Refusal {
  const char* name;
  std::uint32_t exitStatus;
  const runtime::Error& (*error)();
};

class Draxo2RefusalTest : public Draxo2EndToEndTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Draxo2RefusalTest, DialFailsWithTheRefusal) {
  NodeSettings settings;
  settings.draxo2ExitStatus = static_cast<std::uint8_t>(GetParam().exitStatus);
  if (!startNode(settings)) return;
  auto made = dial(clientConfig(4));
  ASSERT_FALSE(made);
  EXPECT_TRUE(runtime::is(made.error(), GetParam().error())) << made.error();
}

INSTANTIATE_TEST_SUITE_P(ExitStatuses, Draxo2RefusalTest,
                         ::testing::Values(Refusal{"Unsupported", draxo2::kExitUnsupported, &draxo2::ErrUnsupported},
                                           Refusal{"NoFreeSlot", draxo2::kExitNoSlot, &draxo2::errNoSlot}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e2
