/*
 * Checks the one-second bound on an orderly carrier close, and the plain close of a carrier that
 * offers no abort. Time is a virtual clock, so the bound passes only when a test advances it,
 * while a hanging close blocks a real thread until the abort wakes it.
 */
#include "native/draxo/core/carrier/carrier_close.h"

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;

// A carrier whose orderly close can hang until it is aborted.
class HangingCarrier final : public runtime::ConnWrapper, public Aborter {
 public:
  HangingCarrier(std::shared_ptr<runtime::Conn> inner, bool hangs) : ConnWrapper(std::move(inner)), _hangs(hangs) {}

  runtime::Error close() override {
    // Set before the wait: once closing() is true the abort timer is already scheduled, so the
    // test may advance the clock.
    _closing = true;
    std::unique_lock lock(_mutex);
    // The 20 s are real time and keep a missing abort from blocking the test for ever. Waiting
    // releases the mutex, which Abort() needs.
    if (_hangs) _aborted.wait_for(lock, 20s, [&] { return _abortCount > 0; });
    return {};
  }
  void Abort() override {
    std::lock_guard lock(_mutex);
    ++_abortCount;
    _aborted.notify_all();
  }
  bool closing() const { return _closing.load(); }
  int aborts() {
    std::lock_guard lock(_mutex);
    return _abortCount;
  }

 protected:
  // Lets as<Aborter>() find this carrier; without it abortCarrier would call close() and hang as
  // well.
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<Aborter>(this, type);
  }

 private:
  const bool _hangs;
  std::atomic<bool> _closing{false};
  std::mutex _mutex;
  std::condition_variable _aborted;
  int _abortCount = 0;
};

class SshCarrierCloseTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::PipeEnds pipe = runtime::makePipe(rt);
};

TEST_F(SshCarrierCloseTest, AnOrderlyCloseThatHangsIsAbortedAfterOneSecond) {
  auto carrier = std::make_shared<HangingCarrier>(pipe.first, true);
  std::atomic<bool> returned{false};
  std::thread closer([&] {
    closeCarrierGracefully(rt, carrier);
    returned = true;
  });
  while (!carrier->closing()) std::this_thread::sleep_for(1ms);
  // One millisecond short of the bound; the real sleep after it gives a timer that fired too early
  // time to show.
  clock.advance(999ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(carrier->aborts(), 0);
  clock.advance(1ms);
  closer.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(carrier->aborts(), 1);
}

TEST_F(SshCarrierCloseTest, AQuickCloseLeavesNoAbortBehind) {
  auto carrier = std::make_shared<HangingCarrier>(pipe.first, false);
  EXPECT_FALSE(closeCarrierGracefully(rt, carrier));
  // Well past the bound: a timer left uncancelled would abort here.
  clock.advance(5s);
  EXPECT_EQ(carrier->aborts(), 0);
}

TEST_F(SshCarrierCloseTest, ACarrierWithoutAbortIsClosedInstead) {
  abortCarrier(*pipe.first);
  // The far end reading end of stream shows that the carrier was closed.
  auto got = runtime::conntest::spawnOn(rt, runtime::conntest::readSome(pipe.second, 1));
  clock.runUntilIdle();
  ASSERT_TRUE(got.done());
  EXPECT_TRUE(runtime::is(got.value().result.error, runtime::ErrorKind::endOfStream)) << got.value().result.error;
}

}  // namespace
}  // namespace korvel::core::draxo
