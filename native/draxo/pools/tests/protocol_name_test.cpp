/*
 * Checks the status text for each carrier kind, and that a fallback reason appears in brackets
 * after the protocol 1 name.
 */
#include "native/draxo/pools/protocol_name.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

TEST(ProtocolNameTest, NamesTheRunningKind) {
  EXPECT_EQ(ProtocolName(CarrierKind::hybrid, ""), "DRAXO/1+2");
  EXPECT_EQ(ProtocolName(CarrierKind::draxo2, ""), "DRAXO/2");
  EXPECT_EQ(ProtocolName(CarrierKind::draxo1, ""), "DRAXO/1");
  EXPECT_EQ(ProtocolName(CarrierKind::draxo1, "node has no DRAXO/2"), "DRAXO/1 (node has no DRAXO/2)");
}

}  // namespace
}  // namespace korvel::core::pools
