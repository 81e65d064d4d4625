/*
 * Records dial failures and sets stack counters by hand, then checks the transport snapshot taken
 * from them, both as fields and as JSON. It covers the empty case, sorting by reason, the copy of
 * the TCP counters and recording from several threads at once. The fixed-shape TCP policy object
 * is checked here too.
 */
#include "native/draxo/stages/metrics/transport_snapshot.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lib/json/writer.h"
#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/stages/metrics/tcp_policy_snapshot.h"

namespace korvel::core::stages {
namespace {

// Comparing serialized text checks key order and number format as well as values.
std::string compact(const json::Json& value) { return json::writeCompact(value, json::Utf8Policy::RefuseInvalid).value(); }

TEST(TransportSnapshotTest, NothingFailedGivesEmptyObjects) {
  DialFailureCounters dials;
  // A null stack pointer is accepted and leaves the TCP figures at 0; reasons that never occurred
  // are left out instead of being written as 0.
  EXPECT_EQ(compact(transportSnapshot(dials, nullptr).toJson()),
            R"({"dial_tcp":{},"dial_udp":{},"tcp_forward_inflight_dropped":0,"tcp_retransmits":0,)"
            R"("tcp_rto_timeouts":0,"tcp_resets_sent":0,"tcp_resets_received":0,"tcp_established_resets":0,)"
            R"("tcp_live_endpoints_sampled":0,"tcp_live_endpoint_zero_window_events":0,)"
            R"("tcp_live_endpoint_want_zero_window_events":0})");
  EXPECT_EQ(dials.failed(), 0);
}

TEST(TransportSnapshotTest, FailuresCountByKindAndReasonInReasonOrder) {
  DialFailureCounters dials;
  const runtime::Error refused = draxo::Code(9).err();
  // The flag selects the kind, false for TCP and true for UDP: four TCP failures and one UDP
  // failure make the total of 5.
  dials.recordDialFailure(false, refused);
  dials.recordDialFailure(true, refused);
  dials.recordDialFailure(false, runtime::endOfStreamError());
  dials.recordDialFailure(false, runtime::Error::make(runtime::ErrorKind::deadlineExceeded));
  dials.recordDialFailure(false, refused);
  EXPECT_EQ(dials.failed(), 5);
  EXPECT_EQ(dials.tcp(DialFailureReason::Refused), 2u);
  EXPECT_EQ(dials.udp(DialFailureReason::Refused), 1u);
  const TransportSnapshot snap = transportSnapshot(dials, nullptr);
  const json::Json doc = snap.toJson();
  // The failures were recorded as refused, carrier, timeout, refused, so this output shows that
  // the order follows the reasons and not the time of arrival.
  EXPECT_EQ(compact(doc["dial_tcp"]), R"({"timeout":1,"refused":2,"carrier":1})");
  EXPECT_EQ(compact(doc["dial_udp"]), R"({"refused":1})");
}

TEST(TransportSnapshotTest, ReadsTheStackTCPCounters) {
  DialFailureCounters dials;
  netstack::StackCounters stack;
  // Six different values, so that two swapped fields cannot pass unnoticed.
  stack.tcp.forwardInFlightDropped.add(1);
  stack.tcp.retransmits.add(2);
  stack.tcp.rtoTimeouts.add(3);
  stack.tcp.resetsSent.add(4);
  stack.tcp.resetsReceived.add(5);
  stack.tcp.establishedResets.add(6);
  // Not part of the snapshot; its 99 would show up if it were added to the retransmits, which must
  // stay 2.
  stack.tcp.fastRetransmits.add(99);
  const TransportSnapshot snap = transportSnapshot(dials, &stack);
  EXPECT_EQ(snap.ForwardInFlightDropped, 1u);
  EXPECT_EQ(snap.Retransmits, 2u);
  EXPECT_EQ(snap.RTOTimeouts, 3u);
  EXPECT_EQ(snap.ResetsSent, 4u);
  EXPECT_EQ(snap.ResetsReceived, 5u);
  EXPECT_EQ(snap.EstablishedResets, 6u);
  // Nothing above sets a live endpoint figure, so it keeps its zero.
  EXPECT_EQ(snap.LiveEndpoints, 0u);
  EXPECT_EQ(snap.toJson()["tcp_retransmits"], 2u);
}

TEST(TransportSnapshotTest, EveryFailureCountsOnceUnderManyThreads) {
  DialFailureCounters dials;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; the
    // counters are shared by reference.
    threads.emplace_back([&dials, t] {
      // Odd t records UDP: four of the eight threads with 1000 failures each, so 4000 on either
      // side.
      for (int i = 0; i < 1000; ++i) dials.recordDialFailure(t % 2 == 1, runtime::closedError());
    });
  }
  // Joining comes before the reads, so the recordings are finished and visible, and no thread
  // outlives dials.
  for (auto& t : threads) t.join();
  EXPECT_EQ(dials.failed(), 8000);
  EXPECT_EQ(dials.tcp(DialFailureReason::Carrier), 4000u);
  EXPECT_EQ(dials.udp(DialFailureReason::Carrier), 4000u);
}

TEST(TcpPolicySnapshotTest, OffWithEveryKey) {
  // The exact text holds the sixteen zero counters between the flag and the reserve, so a dropped
  // or moved key fails here.
  EXPECT_EQ(compact(tcpPolicySnapshot(8388608).toJson()),
            R"({"enabled":false,"growth_used":0,"growth_limit":0,"grants":0,"blocked":0,"rx_bytes":0,"tx_bytes":0,)"
            R"("flows_rx_at_base":0,"flows_tx_at_base":0,"active_flows":0,"tx_reclaims":0,"tx_reclaimed":0,)"
            R"("staging_reserved":0,"output_owned_bytes":0,"output_owned_peak":0,"output_reserved":0,)"
            R"("output_queue_rejected":0,"configured_output_fixed":8388608})");
}

}  // namespace
}  // namespace korvel::core::stages
