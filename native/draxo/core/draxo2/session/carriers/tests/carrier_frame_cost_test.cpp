#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "native/draxo/core/draxo2/session/carrier_frame_cost.h"
#include "native/draxo/core/draxo2/session/streams/tests/stream_test_support.h"

// What a node's frames may cost a carrier's reader: small frames at the pace of a busy
// honest node pass, a flood of them costs the carrier (and only the carrier), and the
// acknowledgements a fast upload draws are paid by the upload.
namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

enum class Flood { OneByteChunks, Acks };

struct FloodCase {
  std::string name;
  Flood kind;
  // Frames a second, sent in bursts every 100 ms.
  std::size_t framesPerSecond;
  time::Duration lasting;
  // The carrier is lost at the frame cost ceiling.
  bool closes;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class CarrierFrameCost : public testing::SessionFixture, public ::testing::WithParamInterface<FloodCase> {};

// The same frames at the pace of a chatty destination (or of a node acknowledging often)
// and as a flood: the first are all taken; the flood costs its carrier well before it
// ends, with the reason in the log, while the session goes on over the other carrier.
TEST_P(CarrierFrameCost, SmallFramesFasterThanTheCeilingCostTheCarrier) {
  const FloodCase& c = GetParam();
  start(2);
  addStream(1);
  auto flooded = car(0);
  const std::size_t perBurst = c.framesPerSecond / 10;
  std::uint32_t seq = 0;
  std::uint64_t sent = 0;
  const std::uint8_t one[1] = {0x5a};
  const time::MonoTime began = session->now();
  const std::uint64_t before = flooded->recvBytes.load();
  while (session->now() - began < c.lasting && !flooded->dead) {
    crypto::Bytes wire;
    for (std::size_t i = 0; i < perBurst; ++i) {
      if (c.kind == Flood::OneByteChunks) {
        append3(wire, frameType::fChunk, 1, seq++, 1, one);
        sent += headerSize + chunkFields + 1;
      } else {
        ackFrame a;
        a.stream = 1;
        a.window = 1 << 20;
        appendFrame(wire, frameType::fAck, encodeAck(a));
        sent += headerSize + 13;
      }
    }
    peer(0).sendRaw(std::move(wire));
    idle();
    advance(100ms);
  }
  if (!c.closes) {
    EXPECT_FALSE(flooded->dead);
    EXPECT_FALSE(logged("frame cost ceiling"));
    EXPECT_EQ(flooded->recvBytes.load() - before, sent);
    return;
  }
  EXPECT_TRUE(flooded->dead);
  EXPECT_TRUE(peer(0).ended()) << "the carrier's stream is closed";
  EXPECT_LT(session->now() - began, c.lasting);
  EXPECT_TRUE(logged("draxo2: carrier 1 closed after ")) << (logs->empty() ? "" : logs->back());
  EXPECT_TRUE(logged(c.kind == Flood::OneByteChunks ? "peer frame cost ceiling: more than 16384 data frames a second"
                                                    : "peer frame cost ceiling: more than 16384 acknowledgement"));
  EXPECT_TRUE(logged("draxo2: carrier 1 lost (1 left): protocol"));
  EXPECT_FALSE(session->Done().isDone());
  peer(1).sendProbe(3, static_cast<std::uint64_t>(nowNs()));
  idle();
  EXPECT_EQ(peer(1).takeAll(frameType::fProbeAck).size(), 1u) << "the other carrier still serves the session";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, CarrierFrameCost,
    ::testing::Values(FloodCase{"OneByteChunksAtAChattyPace", Flood::OneByteChunks, 8000, 20s, false},
                      FloodCase{"OneByteChunkFlood", Flood::OneByteChunks, 40000, 20s, true},
                      FloodCase{"AcksAtABusyPace", Flood::Acks, 8000, 20s, false},
                      FloodCase{"AckFlood", Flood::Acks, 40000, 20s, true}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return info.param.name; });

class UploadAcks : public testing::SessionFixture {};

// A node that acknowledges every chunk of a fast upload many times over sends more
// acknowledgements than time alone would pay for; the bytes of the upload pay for them,
// so the carrier stays.
TEST_F(UploadAcks, AcknowledgementsAFastUploadDrawsArePaidByIt) {
  start(1);
  auto st = addStream(1);
  constexpr std::size_t kUpload = 96u << 20;
  constexpr int kAcksPerChunk = 14;
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  rt.spawn(testing::writeTask(st, testing::bytesOf(kUpload), out));
  idle();
  const time::MonoTime began = session->now();
  std::uint64_t acks = 0;
  while (!out->has_value() && session->now() - began < 60s && !car(0)->dead) {
    crypto::Bytes wire;
    for (const auto& chunkFrame : peer(0).takeAll(frameType::fChunk)) {
      ackFrame a;
      a.stream = 1;
      a.cum = u32(chunkFrame.body, 4) + 1;
      a.window = 4u << 20;
      for (int i = 0; i < kAcksPerChunk; ++i) appendFrame(wire, frameType::fAck, encodeAck(a));
      acks += kAcksPerChunk;
    }
    peer(0).got().clear();
    if (!wire.empty()) peer(0).sendRaw(std::move(wire));
    advance(1ms);
  }
  ASSERT_FALSE(car(0)->dead) << (logs->empty() ? "" : logs->back());
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->bytes, kUpload);
  const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(session->now() - began).count() / 1000.0;
  EXPECT_GT(static_cast<double>(acks), static_cast<double>(carrierFrameCost::kAnswers.burst) +
                                           seconds * static_cast<double>(carrierFrameCost::kAnswers.perSecond))
      << acks << " acknowledgements in " << seconds << " s: more than time alone pays for";
}

}  // namespace
}  // namespace korvel::core::draxo2
