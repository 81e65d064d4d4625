#include "native/draxo/pump/packet_batch.h"

#include "native/draxo/pump/tests/pump_test_support.h"

#include <gtest/gtest.h>

namespace korvel::core::pump {
namespace {

using testing::Bytes;
using testing::packetNumbered;

TEST(PacketBatch, RecordIsBigEndianLengthThenThePacket) {
  Bytes batch;
  const Bytes packet = packetNumbered(7, 300);
  ASSERT_TRUE(AppendRecord(batch, packet));
  ASSERT_EQ(batch.size(), 302u);
  EXPECT_EQ(batch[0], std::byte{0x01});
  EXPECT_EQ(batch[1], std::byte{0x2C});
  EXPECT_TRUE(std::equal(packet.begin(), packet.end(), batch.begin() + 2));
}

TEST(PacketBatch, EmptyAndOversizePacketsAreNotAppended) {
  Bytes batch;
  EXPECT_FALSE(AppendRecord(batch, {}));
  EXPECT_FALSE(AppendRecord(batch, Bytes(kMaxRecordPayload + 1)));
  EXPECT_TRUE(batch.empty());
  EXPECT_TRUE(AppendRecord(batch, Bytes(kMaxRecordPayload)));
  EXPECT_EQ(batch.size(), kMaxRecordPayload + 2);
}

// A record with facts: a 0 length, the 8 bytes of facts, then the plain record; the walk
// hands each record's facts back as they went in, plain ones plain.
TEST(PacketBatch, RecordsCarryTheirOffloadFacts) {
  const netstack::PacketOffload large{netstack::GsoType::tcpV6, 1440, true, 40, 16};
  const netstack::PacketOffload open{netstack::GsoType::none, 0, true, 20, 6};
  Bytes batch;
  ASSERT_TRUE(AppendRecord(batch, packetNumbered(1, 300), large));
  EXPECT_EQ(batch.size(), 2u + 8u + 2u + 300u);
  EXPECT_EQ(batch[0], std::byte{0});
  EXPECT_EQ(batch[1], std::byte{0});
  ASSERT_TRUE(AppendRecord(batch, packetNumbered(2, 40)));
  ASSERT_TRUE(AppendRecord(batch, packetNumbered(3, 50), open));
  std::vector<Bytes> packets;
  std::vector<netstack::PacketOffload> facts;
  EXPECT_EQ(ForEachRecord(batch, [&](std::span<const std::byte> p, const netstack::PacketOffload& f) {
              packets.emplace_back(p.begin(), p.end());
              facts.push_back(f);
              return true;
            }),
            BatchWalk::consumed);
  EXPECT_EQ(packets, (std::vector<Bytes>{packetNumbered(1, 300), packetNumbered(2, 40), packetNumbered(3, 50)}));
  EXPECT_EQ(facts, (std::vector<netstack::PacketOffload>{large, {}, open}));
}

struct WalkCase {
  const char* name;
  Bytes batch;
  BatchWalk walk;
  std::size_t visited;
};

class ForEachRecordCases : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ForEachRecordCases, VisitsTheRecordsBeforeAnyFault) {
  const WalkCase& c = GetParam();
  std::size_t visited = 0;
  EXPECT_EQ(ForEachRecord(c.batch, [&](std::span<const std::byte>) {
    ++visited;
    return true;
  }), c.walk);
  EXPECT_EQ(visited, c.visited);
}

Bytes twoRecords() { return testing::batchOf({packetNumbered(1, 20), packetNumbered(2, 30)}); }
Bytes withTail(Bytes b, std::initializer_list<unsigned> tail) {
  for (unsigned t : tail) b.push_back(static_cast<std::byte>(t));
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ForEachRecordCases,
    ::testing::Values(WalkCase{"empty", {}, BatchWalk::consumed, 0},
                      WalkCase{"two", twoRecords(), BatchWalk::consumed, 2},
                      WalkCase{"strayByte", withTail(twoRecords(), {0x00}), BatchWalk::malformed, 2},
                      WalkCase{"zeroLength", withTail(twoRecords(), {0x00, 0x00, 0x41}), BatchWalk::malformed, 2},
                      WalkCase{"zeroFirst", withTail({}, {0x00, 0x00, 0x41}), BatchWalk::malformed, 0},
                      WalkCase{"pastEnd", withTail(twoRecords(), {0x00, 0x05, 0x41}), BatchWalk::malformed, 2},
                      WalkCase{"factsCutShort", withTail(twoRecords(), {0x00, 0x00, 0x01, 0x01, 0x05, 0xA0}),
                               BatchWalk::malformed, 2},
                      WalkCase{"unknownGso", withTail(twoRecords(), {0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x45}),
                               BatchWalk::malformed, 2},
                      WalkCase{"unknownFlag", withTail(twoRecords(), {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0x45}),
                               BatchWalk::malformed, 2},
                      WalkCase{"factsWithoutPacket", withTail(twoRecords(), {0, 0, 1, 1, 0, 0, 0, 20, 0, 16, 0, 0}),
                               BatchWalk::malformed, 2},
                      WalkCase{"factsThenPacket", withTail(twoRecords(), {0, 0, 1, 1, 0, 0, 0, 20, 0, 16, 0, 1, 0x45}),
                               BatchWalk::consumed, 3}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(PacketBatch, VisitorCanStopTheWalk) {
  std::size_t visited = 0;
  EXPECT_EQ(ForEachRecord(twoRecords(), [&](std::span<const std::byte>) { return ++visited < 1; }),
            BatchWalk::stopped);
  EXPECT_EQ(visited, 1u);
}

}  // namespace
}  // namespace korvel::core::pump
