#include "native/draxo/core/draxo2/control/ctrl_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/fuzz/memory_carrier.h"

namespace korvel::core::draxo2 {
namespace {

using crypto::Bytes;
using draxo::fuzz::MemoryCarrier;
using draxo::fuzz::runToCompletion;

// 1.2.3.4 port 22 in the binary endpoint form.
const Bytes kEndpoint = {0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16};

Bytes ctrlBytes(std::uint8_t type, std::uint32_t flow, const Bytes& payload, std::uint8_t reserved = 0) {
  Bytes out = {type,
               reserved,
               static_cast<std::uint8_t>(payload.size() >> 8),
               static_cast<std::uint8_t>(payload.size()),
               static_cast<std::uint8_t>(flow >> 24),
               static_cast<std::uint8_t>(flow >> 16),
               static_cast<std::uint8_t>(flow >> 8),
               static_cast<std::uint8_t>(flow)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

runtime::Result<ctrlMsg> readFrom(const Bytes& wire) {
  MemoryCarrier in(wire, 1);
  return runToCompletion(readCtrl(in));
}

TEST(CtrlMsgTest, WritesAndReadsGoldenBytes) {
  Bytes wire;
  appendCtrl(wire, ctrlMsg{ctrlType::cOpenTCP, 0x01000003, kEndpoint});
  appendCtrl(wire, ctrlMsg{ctrlType::cGoAway, 0, {0x00, 0x0e, 0x00, 0x00, 0xea, 0x60}});
  EXPECT_EQ(wire, (Bytes{16, 0, 0, 7, 0x01, 0, 0, 3, 0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16,  //
                         6, 0, 0, 6, 0, 0, 0, 0, 0x00, 0x0e, 0x00, 0x00, 0xea, 0x60}));
  MemoryCarrier in(wire, 1);
  auto open = runToCompletion(readCtrl(in));
  ASSERT_TRUE(open) << open.error();
  EXPECT_EQ(open->t, ctrlType::cOpenTCP);
  EXPECT_EQ(open->flow, 0x01000003u);
  EXPECT_EQ(open->payload, kEndpoint);
  auto goAway = runToCompletion(readCtrl(in));
  ASSERT_TRUE(goAway) << goAway.error();
  EXPECT_EQ(goAway->t, ctrlType::cGoAway);
  EXPECT_EQ(goAway->flow, 0u);
  auto end = runToCompletion(readCtrl(in));
  ASSERT_FALSE(end);
  EXPECT_TRUE(runtime::is(end.error(), runtime::ErrorKind::endOfStream));
}

TEST(CtrlMsgTest, BoundsByType) {
  struct Case {
    const char* name;
    Bytes wire;
    bool accepted;
  };
  const Bytes json2 = {'{', '}'};
  const std::vector<Case> cases = {
      {"capabilities", ctrlBytes(1, 0, json2), true},
      {"capabilities with flow id 1", ctrlBytes(1, 1, json2), false},
      {"capabilities of 1 byte", ctrlBytes(1, 0, {'x'}), false},
      {"capabilities of 4096 bytes", ctrlBytes(1, 0, Bytes(4096, ' ')), true},
      {"capabilities of 4097 bytes", ctrlBytes(1, 0, Bytes(4097, ' ')), false},
      {"session", ctrlBytes(2, 0, json2), true},
      {"authorized", ctrlBytes(3, 0, json2), true},
      {"authorized with flow id 2", ctrlBytes(3, 2, json2), false},
      {"go-away draining 60000 ms", ctrlBytes(6, 0, {0, 14, 0, 0, 0xea, 0x60}), true},
      {"go-away draining 60001 ms", ctrlBytes(6, 0, {0, 14, 0, 0, 0xea, 0x61}), false},
      {"go-away of 5 bytes", ctrlBytes(6, 0, {0, 14, 0, 0, 0}), false},
      {"go-away for a flow", ctrlBytes(6, 1, {0, 14, 0, 0, 0, 0}), false},
      {"open tcp", ctrlBytes(16, 1, kEndpoint), true},
      {"open udp", ctrlBytes(17, 5, kEndpoint), true},
      {"open ok", ctrlBytes(18, 7, kEndpoint), true},
      {"open with even flow id", ctrlBytes(16, 2, kEndpoint), false},
      {"open with flow id 0", ctrlBytes(16, 0, kEndpoint), false},
      {"open of 2 bytes", ctrlBytes(16, 1, {0x01, 0x01}), false},
      {"open of 258 bytes", ctrlBytes(16, 1, Bytes(258, 0)), false},
      {"open with a broken endpoint", ctrlBytes(16, 1, {0xee, 0x01, 0x02, 0x03}), false},
      {"open error", ctrlBytes(19, 1, {0, 9}), true},
      {"open error of 3 bytes", ctrlBytes(19, 1, {0, 9, 0}), false},
      {"reset", ctrlBytes(23, 3, {0, 13}), true},
      {"reset with flow id 2", ctrlBytes(23, 2, {0, 13}), false},
      {"final", ctrlBytes(24, 3, Bytes(8, 1)), true},
      {"final of 7 bytes", ctrlBytes(24, 3, Bytes(7, 1)), false},
      {"type 0", ctrlBytes(0, 0, json2), false},
      {"type 4", ctrlBytes(4, 0, json2), false},
      {"type 20", ctrlBytes(20, 1, {0, 0}), false},
      {"type 255", ctrlBytes(255, 1, {0, 0}), false},
      {"byte 1 set", ctrlBytes(23, 3, {0, 13}, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = readFrom(c.wire);
    if (c.accepted) {
      ASSERT_TRUE(m) << m.error();
      EXPECT_EQ(static_cast<std::uint8_t>(m->t), c.wire[0]);
      EXPECT_EQ(m->payload, Bytes(c.wire.begin() + 8, c.wire.end()));
    } else {
      ASSERT_FALSE(m);
      EXPECT_TRUE(runtime::is(m.error(), ErrProtocol())) << m.error();
    }
  }
}

TEST(CtrlMsgTest, StreamEnds) {
  Bytes cutHeader = ctrlBytes(23, 3, {0, 13});
  cutHeader.resize(5);
  Bytes cutPayload = ctrlBytes(1, 0, Bytes(100, ' '));
  cutPayload.resize(50);
  // A header announcing a long payload, with nothing behind it, fails on its bound first.
  Bytes longHeader = ctrlBytes(1, 0, {});
  longHeader[2] = 0xff;
  longHeader[3] = 0xff;
  EXPECT_TRUE(runtime::is(readFrom({}).error(), runtime::ErrorKind::endOfStream));
  EXPECT_TRUE(runtime::is(readFrom(cutHeader).error(), runtime::ErrorKind::endOfStream));
  EXPECT_TRUE(runtime::is(readFrom(cutPayload).error(), runtime::ErrorKind::unexpectedEnd));
  EXPECT_TRUE(runtime::is(readFrom(longHeader).error(), ErrProtocol()));
}

}  // namespace
}  // namespace korvel::core::draxo2
