/*
 * Pins down the parts of a carrier that need neither a session nor a clock: the class a frame is
 * queued under, its accounted size, its encoded bytes, the health texts and the JSON form of the
 * statistics. Values are built by hand and compared with literals, so a change to the wire layout
 * or to the order of the JSON keys fails here.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "lib/json/writer.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/carrier_stats.h"
#include "native/draxo/core/draxo2/session/health.h"
#include "native/draxo/core/draxo2/session/out_frame.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

// The four fields after name are the inputs that cls() reads; name only labels a failure.
struct ClassCase {
  const char* name;
  frameType t;
  std::uint32_t a;
  bool prio;
  bool latency;
  frameClass want;
};

TEST(OutFrame, ClassChoosesTheQueue) {
  // The rows with a at 0 show that the control stream wins over prio. The credit probe sets both
  // flags to show that they do not lift other frame types out of the control class.
  const ClassCase cases[] = {
      {"bulk chunk", frameType::fChunk, 5, false, false, clsBulk},
      {"interactive chunk", frameType::fChunk, 5, true, false, clsLatency},
      {"control stream chunk", frameType::fChunk, 0, false, false, clsControl},
      {"control stream chunk with prio", frameType::fChunk, 0, true, false, clsControl},
      {"datagram", frameType::fDgram, 3, false, false, clsDgram},
      {"latency datagram", frameType::fDgram, 3, false, true, clsLatency},
      {"end mark", frameType::fFin, 5, false, false, clsControl},
      {"bye", frameType::fBye, 0, false, false, clsControl},
      {"credit probe", frameType::fCreditProbe, 5, true, true, clsControl},
  };
  for (const ClassCase& c : cases) {
    outFrame f;
    f.t = c.t;
    f.a = c.a;
    f.prio = c.prio;
    f.latency = c.latency;
    EXPECT_EQ(f.cls(), c.want) << c.name;
  }
}

// Queue limits count this size, so a plain frame is charged for the chunk fields too, although it
// does not carry them on the wire.
TEST(OutFrame, AccountedSizeIsPayloadPlus28WhateverTheType) {
  for (frameType t : {frameType::fChunk, frameType::fAck, frameType::fProbe, frameType::fFin}) {
    outFrame f;
    f.t = t;
    f.data = draxo::PayloadBuffer::copyOf(crypto::Bytes(100, 1));
    EXPECT_EQ(f.size(), 128);
  }
  EXPECT_EQ(outFrame{}.size(), 28);
}

TEST(OutFrame, EncodesChunksWithTheirFieldsAndOthersPlain) {
  outFrame chunkFrame;
  chunkFrame.t = frameType::fChunk;
  chunkFrame.a = 0x01020304;
  chunkFrame.b = 7;
  chunkFrame.c = 1;
  chunkFrame.data = draxo::PayloadBuffer::copyOf(crypto::Bytes{0xaa, 0xbb});
  crypto::Bytes out = {0xff};  // appended after what is there
  carrier::encodeOut(out, chunkFrame);
  // The length 14 leaves out the header: a, b and c take four bytes each, high byte first, and the
  // payload two.
  const crypto::Bytes wantChunk = {0xff, 0, 0, 0, 14, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   1,    2, 3, 4, 0,  0,    0, 7, 0, 0, 0, 1, 0xaa, 0xbb};
  EXPECT_EQ(out, wantChunk);

  outFrame fin;
  fin.t = frameType::fFin;
  fin.a = 9;  // not on the wire for a plain frame
  fin.data = draxo::PayloadBuffer::copyOf(crypto::Bytes{1, 2, 3});
  crypto::Bytes plain;
  carrier::encodeOut(plain, fin);
  // Here the length is the payload alone, 3, because no fields precede it.
  const crypto::Bytes wantFin = {0, 0, 0, 3, 0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  EXPECT_EQ(plain, wantFin);
}

TEST(Health, TextsAndSilenceLimit) {
  EXPECT_EQ(healthText(Health::Healthy), "healthy");
  EXPECT_EQ(healthText(Health::Suspect), "suspect");
  EXPECT_EQ(healthText(Health::Stalled), "stalled");
  EXPECT_EQ(healthText(Health::Dead), "dead");
  EXPECT_EQ(silenceLimit(0ms), 250ms);   // the floor
  EXPECT_EQ(silenceLimit(20ms), 250ms);  // 190 ms is below the floor
  // Past the floor: 2 × 80 + 150 = 310.
  EXPECT_EQ(silenceLimit(80ms), 310ms);
}

// Counters left at zero must still be written; only draining and role disappear when unset.
TEST(CarrierStats, JsonLeavesOutDrainingAndEmptyRole) {
  CarrierStats st;
  st.id = 3;
  st.name = "a";
  st.state = "healthy";
  st.srtt_ms = 80;
  st.cwnd = 65536;
  st.rate_kbps = 8000;
  st.sent = 10;
  st.age_s = 2;
  auto text = json::writeCompact(toJson(st), json::Utf8Policy::RefuseInvalid);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(),
            R"({"id":3,"name":"a","state":"healthy","srtt_ms":80,"min_rtt_ms":0,"rttvar_ms":0,"cwnd":65536,)"
            R"("inflight":0,"queued":0,"rate_kbps":8000,"sent":10,"received":0,"timeouts":0,"stalls":0,)"
            R"("stalled_ms":0,"stalled_for_ms":0,"expired_dgrams":0,"writer_drops":0,"age_s":2})");
  // Once set, both keys must appear, so readers can take their absence as the default.
  st.draining = true;
  st.role = "standby-active";
  const json::Json j = toJson(st);
  EXPECT_EQ(j["draining"], true);
  EXPECT_EQ(j["role"], "standby-active");
}

}  // namespace
}  // namespace korvel::core::draxo2
