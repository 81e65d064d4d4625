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
                      WalkCase{"pastEnd", withTail(twoRecords(), {0x00, 0x05, 0x41}), BatchWalk::malformed, 2}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(PacketBatch, VisitorCanStopTheWalk) {
  std::size_t visited = 0;
  EXPECT_EQ(ForEachRecord(twoRecords(), [&](std::span<const std::byte>) { return ++visited < 1; }),
            BatchWalk::stopped);
  EXPECT_EQ(visited, 1u);
}

}  // namespace
}  // namespace korvel::core::pump
