#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_wrapper.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

// A carrier that takes its writes in parts: it notes each write's size and how many
// parts it came in, then sends the joined bytes on.
class GatheringCarrier final : public runtime::ConnWrapper, public GatherWriter {
 public:
  using ConnWrapper::ConnWrapper;

  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts) override {
    crypto::Bytes joined;
    for (const auto& part : parts) {
      const auto* from = reinterpret_cast<const std::uint8_t*>(part.data());
      joined.insert(joined.end(), from, from + part.size());
    }
    steps.push_back(joined.size());
    const runtime::Error failed = co_await writeAll(*inner(), joined);
    co_return runtime::IoResult{failed ? 0 : joined.size(), failed};
  }

  // Bytes of each gathered write, in order.
  std::vector<std::size_t> steps;

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<GatherWriter>(this, type);
  }
};

// Frames as the node read them: type, flow and payload.
struct SeenFrame {
  Type type;
  std::uint64_t flow;
  std::string payload;
  bool operator==(const SeenFrame&) const = default;
};

class SessionGatherTest : public SessionFixture {
 protected:
  // Writes in a flow, half-closes it and answers the frames the node read after the open
  // (from when the carrier, if it gathers, starts counting its writes again).
  std::vector<SeenFrame> writeAndCollect(const std::vector<std::size_t>& writes, GatheringCarrier* gathering) {
    std::vector<SeenFrame> seen;
    if (!establish()) return seen;
    auto flow = open();
    if (!flow) return seen;
    node.got().clear();
    if (gathering) gathering->steps.clear();
    std::uint8_t next = 1;
    for (std::size_t size : writes) {
      std::vector<std::byte> bytes(size);
      for (auto& b : bytes) b = static_cast<std::byte>(next++);
      const auto written = run(flow->write(bytes)).value();
      EXPECT_TRUE(written) << "the write of " << size << " did not end";
      if (!written) return seen;
      EXPECT_FALSE(written->error) << written->error;
      EXPECT_EQ(written->bytes, size);
    }
    const auto fin = run(closeWrite(flow)).value();
    EXPECT_TRUE(fin && !*fin) << "the half-close did not go through";
    for (const Frame& frame : node.got()) {
      const auto payload = frame.Payload.view();
      seen.push_back({frame.Type, frame.FlowID, std::string(payload.begin(), payload.end())});
    }
    return seen;
  }
};

// The session hands a carrier that takes parts the frames where they lie, and the node
// reads the very frames it reads from a carrier that gets them joined: headers, payloads
// and order, a frame cut between two of the carrier's writes included.
TEST_F(SessionGatherTest, AGatheringCarrierCarriesTheSameFramesAsAJoinedOne) {
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;
  };
  const std::vector<Case> cases = {
      {"one small write", {5}},
      {"one frame exactly", {16384}},
      {"writes of many frames", {600000, 1, 70000}},
      {"small writes in a row", {1, 2, 3, 100, 16385, 7}},
  };
  for (const Case& c : cases) {
    const std::vector<SeenFrame> joined = writeAndCollect(c.writes, nullptr);
    freshCarrier();
    auto gathering = std::make_shared<GatheringCarrier>(pipe.first);
    carrier = gathering;
    const std::vector<SeenFrame> gathered = writeAndCollect(c.writes, gathering.get());
    freshCarrier();
    carrier.reset();

    ASSERT_FALSE(joined.empty()) << c.name;
    EXPECT_TRUE(gathered == joined) << c.name << ": " << gathered.size() << " frames against " << joined.size();
    std::size_t data = 0;
    for (const SeenFrame& frame : joined) data += frame.type == Type::Data ? frame.payload.size() : 0;
    std::size_t written = 0;
    for (std::size_t size : c.writes) written += size;
    EXPECT_EQ(data, written) << c.name;

    // Every byte of those frames went through the gathered write, in steps of at most 64 KiB.
    std::size_t frameBytes = 0;
    for (const SeenFrame& frame : gathered) frameBytes += HeaderSize + frame.payload.size();
    std::size_t stepped = 0;
    for (std::size_t step : gathering->steps) {
      EXPECT_LE(step, 65536u) << c.name;
      stepped += step;
    }
    EXPECT_EQ(stepped, frameBytes) << c.name;
  }
}

// A carrier that counts what it takes gets what is ready at once in one write, not in
// 64 KiB steps: a write of 600,000 bytes queued before the writer runs goes in batches of
// the writer's size.
TEST_F(SessionGatherTest, ACountingCarrierGetsEachBatchWhole) {
  auto counting = useCountingCarrier();
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  counting->steps.clear();
  std::vector<std::byte> bytes(600000, std::byte{7});
  const auto written = run(flow->write(bytes)).value();
  ASSERT_TRUE(written);
  EXPECT_FALSE(written->error) << written->error;
  std::size_t largest = 0;
  std::size_t stepped = 0;
  for (std::size_t step : counting->steps) {
    largest = std::max(largest, step);
    stepped += step;
  }
  EXPECT_GT(largest, 65536u) << "the batch went in steps";
  EXPECT_GE(stepped, bytes.size());
}

}  // namespace
}  // namespace korvel::core::draxo
