/*
 * Compares complete status and feature strings for the different carrier kinds, so that order,
 * spacing and omitted pieces are checked along with the values. Inputs are built with designated
 * initializers, and fields left out keep the defaults of the input structs, including the
 * protocol-1 switches, which start out on.
 */
#include "native/draxo/stages/metrics/status_texts.h"

#include <gtest/gtest.h>

#include <clocale>

namespace korvel::core::stages {
namespace {

TEST(FeaturesTextTest, ByCarrierKind) {
  // An error is set on purpose: the hybrid text must not mention it.
  EXPECT_EQ(featuresText({.kind = CarrierKind::Hybrid, .featureError = "DRAXO feature grant expired"}),
            "draxo2,hybrid,dgram_dup");
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo2Pool}), "draxo2,dgram_dup");
  EXPECT_EQ(featuresText({.kind = CarrierKind::None}), "");
  // Only the kind is given, so the three names come from the default switches.
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo1Pool}), "stall_steering,udp_rehome,dns_hedge");
}

TEST(FeaturesTextTest, PipelinedAuthentication) {
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo1Pool, .pipelinedAuthRequested = true}),
            "stall_steering,udp_rehome,dns_hedge,ssh_pipelined_auth");
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo1Pool, .pipelinedAuthRequested = true, .pipelinedAuthRefused = true}),
            "stall_steering,udp_rehome,dns_hedge,ssh_pipelined_auth_off");
  // A refusal without a request changes nothing.
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo1Pool, .pipelinedAuthRefused = true}),
            "stall_steering,udp_rehome,dns_hedge");
}

TEST(FeaturesTextTest, RejectedGrantAndNoSwitches) {
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo1Pool, .featureError = "DRAXO feature grant expired"}),
            "stall_steering,udp_rehome,dns_hedge (grant ignored: DRAXO feature grant expired)");
  // With the switches off and no request the list is empty, and the text becomes "none" rather
  // than an empty string.
  EXPECT_EQ(featuresText({.kind = CarrierKind::Draxo1Pool, .stallSteering = false, .udpRehome = false, .dnsHedge = false}),
            "none");
}

TEST(CarrierStatusTest, HybridWithOneDecimalInAnyLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the string setlocale returns may be overwritten by a later call.
  const std::string saved = old ? old : "C";
  // Where this locale is not installed, the call fails and leaves the current one in place, so the
  // test still passes but proves less.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale where installed
  const std::string status = carrierStatus({.kind = CarrierKind::Hybrid,
                                            .hybrid = {.poolStatus = "hybrid 2/2",
                                                       .currentMode = "auto",
                                                       .bulkLearned = true,
                                                       .draxo1ReceivedBytes = 1572864,
                                                       .draxo2ReceivedBytes = 0,
                                                       .classifierFields = "bulk_flows=3"}});
  // The locale belongs to the whole process, so it is put back as soon as the text has been made.
  std::setlocale(LC_NUMERIC, saved.c_str());
  // 1572864 / 1048576 is exactly 1.5, and the point must not have turned into a comma.
  EXPECT_EQ(status, "hybrid 2/2 protocol=hybrid mode=auto bulk=learned d1_rx_mib=1.5 d2_rx_mib=0.0 bulk_flows=3");
  // 104857 bytes is slightly less than a tenth of a MiB (0.0999994) and rounds to 0.1. With no
  // classifier fields the line ends there, without a trailing space.
  EXPECT_EQ(hybridStatus({.poolStatus = "p", .currentMode = "auto", .draxo2ReceivedBytes = 104857}),
            "p protocol=hybrid mode=auto bulk=fixed d1_rx_mib=0.0 d2_rx_mib=0.1");
}

TEST(CarrierStatusTest, Draxo2Pool) {
  CarrierStatusInputs in{.kind = CarrierKind::Draxo2Pool, .poolStatus = "DRAXO/2 carriers=4"};
  // No carrier plan and an empty mode: the pool text stands alone.
  EXPECT_EQ(carrierStatus(in), "DRAXO/2 carriers=4");
  in.hasCarrierPlan = true;
  in.currentMode = "d2";
  // A plan that is not dual-stack reads "v4", even though the description is empty.
  EXPECT_EQ(carrierStatus(in), "DRAXO/2 carriers=4 family=v4 mode=d2");
  in.dualStack = true;
  in.familyDescription = "v6=ok";
  // The description is inserted unchanged, so its own equals sign follows the one of "family=".
  EXPECT_EQ(carrierStatus(in), "DRAXO/2 carriers=4 family=v6=ok mode=d2");
}

TEST(CarrierStatusTest, Draxo1Pool) {
  // Switches on the optional pieces of the protocol-1 line together, which fixes their order; both
  // egress flags repeat the one refused total.
  CarrierStatusInputs in{.kind = CarrierKind::Draxo1Pool,
                         .poolStatus = "carriers=4 stalls=0",
                         .features = "stall_steering,udp_rehome,dns_hedge",
                         .draxo2Fallback = "DRAXO/2 switched off in diagnostics",
                         .currentMode = "d1",
                         .hasCarrierPlan = true,
                         .v6EgressDown = true,
                         .v4EgressDown = true,
                         .egressRefused = 5};
  EXPECT_EQ(carrierStatusLine(in, " saver=idle"),
            "carriers=4 stalls=0 features=stall_steering,udp_rehome,dns_hedge "
            "protocol=DRAXO/1 (DRAXO/2 switched off in diagnostics) mode=d1 family=v4 "
            "v6_egress=down refused=5 v4_egress=down refused=5 saver=idle");
  // The features piece is written unconditionally, unlike the fallback, mode, family and egress
  // pieces, which drop out here.
  EXPECT_EQ(carrierStatus({.kind = CarrierKind::Draxo1Pool, .poolStatus = "c", .features = "none"}), "c features=none");
  // Default inputs have kind None, which gives an empty text.
  EXPECT_EQ(carrierStatusLine({}, ""), "");
}

}  // namespace
}  // namespace korvel::core::stages
