#include "native/draxo/stages/connect/stage_dial.h"

#include <gtest/gtest.h>

#include <chrono>

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"

namespace korvel::core::stages {
namespace {

using std::chrono::milliseconds;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

struct Dials {
  runtime::Runtime* rt = nullptr;
  bool fail = false;
  int calls = 0;
};

// Takes 30 ms of virtual time, then connects (a pipe end) or is refused.
asio::awaitable<ConnResult> slowDial(Dials* dials, runtime::CancelToken, std::string, std::string) {
  ++dials->calls;
  const time::Duration delay = milliseconds(30);
  runtime::CancelToken none;
  co_await runtime::sleepFor(*dials->rt, delay, none);
  if (dials->fail) co_return runtime::Error::make(runtime::ErrorKind::refused);
  co_return runtime::makePipe(*dials->rt).first;
}

class StageDialTest : public ::testing::Test {
 protected:
  ConnResult run(const DialFunc& dial) {
    auto outcome = runtime::testing::start(rt, dial(runtime::CancelToken(), "tcp", "192.0.2.1:22"));
    clock.advance(milliseconds(100));
    EXPECT_TRUE(outcome.ready());
    return outcome.value().value_or(ConnResult());
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  Dials dials{.rt = &rt};
  DialFunc base = [this](runtime::CancelToken token, std::string network, std::string address) {
    return slowDial(&dials, std::move(token), std::move(network), std::move(address));
  };
  std::shared_ptr<ConnectStages> stages = newConnectStages(clock, 2);
};

TEST_F(StageDialTest, ASlotDialNotesItsFirstConnection) {
  const DialFunc dial = wrapDial(stages, base, 1);
  clock.advance(milliseconds(20));
  EXPECT_TRUE(run(dial));
  EXPECT_TRUE(run(dial));
  const ConnectStagesSnapshot snap = stages->snapshot();
  EXPECT_EQ(snap.carriers[1].tcpMs, 50);
  EXPECT_EQ(snap.carriers[0].tcpMs, -1);
  EXPECT_EQ(dials.calls, 2);
}

TEST_F(StageDialTest, AFailedDialNotesNothing) {
  dials.fail = true;
  const ConnResult conn = run(wrapDial(stages, base, 0));
  EXPECT_TRUE(runtime::is(conn.error(), runtime::ErrorKind::refused));
  EXPECT_EQ(stages->snapshot().carriers[0].tcpMs, -1);
}

TEST_F(StageDialTest, V2DialsAppendEachConnection) {
  const DialFunc dial = wrapV2Dial(stages, base);
  EXPECT_TRUE(run(dial));
  EXPECT_TRUE(run(dial));
  EXPECT_EQ(stages->snapshot().v2TCPMs, (std::vector<std::int64_t>{30, 130}));
}

TEST_F(StageDialTest, WithoutStagesTheDialIsUnchanged) {
  const DialFunc dial = wrapDial(nullptr, base, 0);
  EXPECT_EQ(dial.target_type(), base.target_type());
  EXPECT_TRUE(run(dial));
  EXPECT_FALSE(wrapV2Dial(stages, DialFunc()));
}

class FixedDialer final : public runtime::Dialer {
 public:
  explicit FixedDialer(Dials* dials) : _dials(dials) {}
  asio::awaitable<ConnResult> dial(runtime::CancelToken token, std::string network, std::string address) override {
    return slowDial(_dials, std::move(token), std::move(network), std::move(address));
  }

 private:
  Dials* _dials;
};

TEST_F(StageDialTest, DialersAreWrappedAlike) {
  auto inner = std::make_shared<FixedDialer>(&dials);
  auto slot = std::make_shared<StageDialer>(stages, inner, 0);
  auto v2 = std::make_shared<StageDialer>(stages, inner, std::nullopt);
  auto plain = std::make_shared<StageDialer>(nullptr, inner, 0);
  const auto viaDialer = [this](std::shared_ptr<runtime::Dialer> d) {
    return run([d](runtime::CancelToken token, std::string network, std::string address) {
      return d->dial(std::move(token), std::move(network), std::move(address));
    });
  };
  EXPECT_TRUE(viaDialer(slot));
  EXPECT_TRUE(viaDialer(v2));
  EXPECT_TRUE(viaDialer(plain));
  const ConnectStagesSnapshot snap = stages->snapshot();
  EXPECT_EQ(snap.carriers[0].tcpMs, 30);
  EXPECT_EQ(snap.v2TCPMs, std::vector<std::int64_t>{130});
}

}  // namespace
}  // namespace korvel::core::stages
