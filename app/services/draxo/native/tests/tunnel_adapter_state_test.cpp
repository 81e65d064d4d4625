/*
 * Checks how the runner's answer about the tunnel adapter is turned into a state, one table row
 * per answer. An answer counts when "known" is true and both "ipv4" and "dns" are booleans;
 * whatever else is in the table gives unknown.
 */
#include "app/services/draxo/native/tunnel_adapter_state.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;

TEST(TunnelAdapterStateTest, OnlyAKnownAnswerWithTwoTruthValuesCounts) {
  // The integer 1 is no substitute for true, in "known" as in "ipv4", and a missing key is as bad
  // as a wrong type. Values that are not a map, such as a text or null, must give unknown without
  // throwing.
  const std::pair<channels::EncodableValue, TunnelAdapterState> cases[] = {
      {channels::EncodableMap{{"known", true}, {"ipv4", true}, {"dns", true}}, TunnelAdapterState::ready},
      {channels::EncodableMap{{"known", true}, {"ipv4", true}, {"dns", false}}, TunnelAdapterState::noDns},
      {channels::EncodableMap{{"known", true}, {"ipv4", false}, {"dns", true}}, TunnelAdapterState::noAddress},
      {channels::EncodableMap{{"known", true}, {"ipv4", 1}, {"dns", true}}, TunnelAdapterState::unknown},
      {channels::EncodableMap{{"known", true}, {"ipv4", true}}, TunnelAdapterState::unknown},
      {channels::EncodableMap{{"known", false}, {"ipv4", true}, {"dns", true}}, TunnelAdapterState::unknown},
      {channels::EncodableMap{{"known", 1}, {"ipv4", true}, {"dns", true}}, TunnelAdapterState::unknown},
      {channels::EncodableMap{{"ipv4", true}, {"dns", true}}, TunnelAdapterState::unknown},
      {channels::EncodableValue("ready"), TunnelAdapterState::unknown},
      {channels::EncodableValue(), TunnelAdapterState::unknown},
  };
  for (const auto& [answer, state] : cases) {
    EXPECT_EQ(tunnelAdapterStateFrom(answer), state) << toString(state);
  }
}

}  // namespace
}  // namespace korvel::app
