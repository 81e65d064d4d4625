#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "native/draxo/core/draxo2/session/flows/tests/flows_fixture.h"

namespace korvel::core::draxo2::testing {
namespace {

class ResetTest : public FlowsFixture {
 protected:
  // The error a read of the flow gives now.
  runtime::Error readError(const std::shared_ptr<runtime::Conn>& c) {
    auto buf = std::make_shared<std::array<std::byte, 16>>();
    auto out = runtime::testing::start(rt, readOnce(c, buf));
    idle();
    EXPECT_TRUE(out.ready());
    return out.ready() ? *out.value() : runtime::Error{};
  }
  static asio::awaitable<runtime::Error> readOnce(std::shared_ptr<runtime::Conn> c,
                                                  std::shared_ptr<std::array<std::byte, 16>> buf) {
    runtime::IoResult r = co_await c->read(*buf);
    co_return r.error;
  }
};

// A reset from the node ends the flow with the node's code; code 0 is an orderly end.
TEST_F(ResetTest, TheNodesResetEndsTheFlowWithItsCode) {
  struct Case {
    const char* network;
    std::uint16_t code;
  };
  for (const Case c : {Case{"tcp", 10}, Case{"tcp", 0}, Case{"udp", 10}, Case{"udp", 0}}) {
    SCOPED_TRACE(std::string(c.network) + " " + std::to_string(c.code));
    open();
    authorize();
    auto flow = opened(c.network, tcpEndpoint("10.0.0.1", 80));
    ASSERT_TRUE(flow);
    nodeSendsCode(ctrlType::cReset, 1, c.code);
    const runtime::Error err = readError(flow);
    if (c.code == 0) {
      EXPECT_TRUE(runtime::is(err, runtime::closedError())) << err;
    } else {
      EXPECT_EQ(codeOfError(err), c.code) << err;
    }
    locked([&] { EXPECT_EQ(session->streams.size(), 1u); });
    EXPECT_TRUE(session->assocs.empty());
    EXPECT_TRUE(sent().empty());  // nothing goes back
    fresh();
  }
}

TEST_F(ResetTest, AResetWhileOpeningEndsTheOpen) {
  open();
  authorize();
  auto out = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  ASSERT_EQ(sent().size(), 1u);
  nodeSendsCode(ctrlType::cReset, 1, 8);
  ASSERT_TRUE(out.ready());
  EXPECT_EQ(codeOfError(out.value()->error()), 8);
  EXPECT_EQ(sessionStats::get(session->stats.openErrors), 1u);
}

TEST_F(ResetTest, EachFlowIsResetOnce) {
  open();
  authorize();
  auto st = std::dynamic_pointer_cast<stream>(opened("tcp", tcpEndpoint("10.0.0.1", 80)));
  auto a = std::dynamic_pointer_cast<assoc>(opened("udp", tcpEndpoint("10.0.0.1", 81)));
  ASSERT_TRUE(st && a);
  session->resetStream(st, draxo::Code(4), true);
  session->resetStream(st, draxo::Code(5), true);
  session->resetAssoc(a, draxo::Code(4), true);
  session->resetAssoc(a, draxo::Code(5), true);
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 2u);
  for (const auto& m : msgs) {
    EXPECT_EQ(m.t, ctrlType::cReset);
    EXPECT_EQ(codeOfPayload(m), 4);
  }
  EXPECT_EQ(msgs[0].flow + msgs[1].flow, 1u + 3u);
  EXPECT_EQ(codeOfError(readError(st)), 4);
  EXPECT_EQ(codeOfError(readError(a)), 4);
}

TEST_F(ResetTest, TheControlStreamIsNeverReset) {
  open();
  session->resetFlow(0, draxo::Code(3));
  session->resetStream(session->ctrl, draxo::Code(3), true);
  idle();
  locked([&] { EXPECT_EQ(session->streams.count(0), 1u); });
  authorize();  // the control stream still reads
  auto out = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ResetTest, ClosingAnAssociationTwiceSendsOneReset) {
  open();
  authorize();
  auto a = std::dynamic_pointer_cast<assoc>(opened("udp", tcpEndpoint("10.0.0.1", 5000)));
  ASSERT_TRUE(a);
  auto blocked = runtime::testing::start(rt, a->ReadDatagram());
  idle();
  EXPECT_FALSE(blocked.ready());
  EXPECT_TRUE(a->Close().ok());
  EXPECT_TRUE(a->Close().ok());
  idle();
  ASSERT_TRUE(blocked.ready());
  EXPECT_TRUE(runtime::is(blocked.value()->error(), runtime::closedError())) << blocked.value()->error();
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].t, ctrlType::cReset);
  EXPECT_EQ(msgs[0].flow, 1u);
  EXPECT_EQ(codeOfPayload(msgs[0]), 0);
  EXPECT_TRUE(session->assocs.empty());
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
