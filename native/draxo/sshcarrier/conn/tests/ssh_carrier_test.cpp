#include "native/draxo/sshcarrier/conn/ssh_carrier.h"

#include "lib/time/system_clock.h"
#include "native/draxo/sshcarrier/dial/ssh_dial.h"
#include "native/draxo/sshcarrier/tests/ssh_test_support.h"
#include "testing/sshd/sshd_peer.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <condition_variable>

// Carriers end to end against OpenSSH's sshd, whose "korvel-draxo" subsystem echoes.
namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Result;
using sshtest::Carrier;

class SshCarrierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = testing::sshd::SshdPeer::start({}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }

  SSHConfig config() const {
    const auto settings = peer->clientSettings();
    SSHConfig cfg;
    cfg.Address = peer->address();
    cfg.User = settings.user;
    cfg.Signer = settings.signer;
    cfg.HostKey = settings.pinnedHostKey;
    cfg.HostKeyAlgorithms = {"ssh-ed25519"};
    return cfg;
  }
  Result<std::vector<Carrier>> dial(int channels) {
    return runtime::runBlocking(rt, DialSSHChannels<Carrier>(rt, CancelToken(), config(), sshtest::carrierMaker(),
                                                             channels));
  }
  std::string echo(const Carrier& carrier, std::string data) {
    return runtime::runBlocking(rt, sshtest::echo(carrier, std::move(data)));
  }
  // Reads once: what a carrier whose connection ended answers.
  runtime::Error readError(const Carrier& carrier) {
    std::shared_ptr<runtime::Conn> conn = carrier;
    auto got = runtime::runBlocking(rt, runtime::conntest::readSome(conn, 16));
    return got.result.error;
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4}};
  std::unique_ptr<testing::sshd::SshdPeer> peer;
};

TEST_F(SshCarrierTest, EveryChannelOfOneConnectionIsACarrierOfItsOwn) {
  struct Case {
    int channels;
    std::size_t carriers;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.channels);
    const std::size_t before = peer->connections();
    auto carriers = dial(c.channels);
    ASSERT_TRUE(carriers) << carriers.error();
    ASSERT_EQ(carriers->size(), c.carriers);
    EXPECT_EQ(peer->connections(), before + 1);
    for (std::size_t i = 0; i < carriers->size(); ++i) {
      const auto& carrier = (*carriers)[i];
      EXPECT_EQ(carrier->Raw(), carriers->front()->Raw());
      const std::string data = sshtest::pattern(100 * 1024 + i);
      EXPECT_TRUE(echo(carrier, data) == data) << "carrier " << i;
    }
    for (auto& carrier : *carriers) carrier->close();
    EXPECT_TRUE(peer->waitExited(before, 10s));
  }
}

TEST_F(SshCarrierTest, AnEarlyDialAnswersWithTheFirstCarrierAndHandsOverTheOthers) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Carrier> more;
  std::function<void(Carrier)> take = [&](Carrier carrier) {
    std::lock_guard lock(mutex);
    more.push_back(std::move(carrier));
    arrived.notify_all();
  };
  auto first = runtime::runBlocking(
      rt, DialSSHChannelsEarly<Carrier>(rt, CancelToken(), config(), sshtest::carrierMaker(), 3, take));
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->size(), 1u);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, 20s, [&] { return more.size() == 2; }));
  }
  std::vector<Carrier> all = {first->front(), more[0], more[1]};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->Raw(), all[0]->Raw());
    EXPECT_EQ(echo(all[i], "carrier " + std::to_string(i)), "carrier " + std::to_string(i));
  }
  EXPECT_EQ(peer->connections(), 1u);
  for (auto& carrier : all) carrier->close();
}

TEST_F(SshCarrierTest, TheFirstCloseEndsItsChannelAndTheLastTheConnection) {
  auto carriers = dial(2);
  ASSERT_TRUE(carriers) << carriers.error();
  ASSERT_EQ(carriers->size(), 2u);
  auto first = (*carriers)[0];
  auto second = (*carriers)[1];
  EXPECT_EQ(first->shared()->refs(), 2);

  EXPECT_FALSE(first->close());
  EXPECT_FALSE(first->close());  // once only
  EXPECT_FALSE(first->shared()->closed());
  EXPECT_EQ(echo(second, "still here"), "still here");
  EXPECT_FALSE(peer->waitExited(0, 200ms));

  EXPECT_FALSE(second->close());
  EXPECT_TRUE(second->shared()->closed());
  EXPECT_TRUE(peer->waitExited(0, 10s));
}

TEST_F(SshCarrierTest, AbortEndsEveryCarrierOfTheConnection) {
  auto carriers = dial(2);
  ASSERT_TRUE(carriers) << carriers.error();
  auto first = (*carriers)[0];
  auto second = (*carriers)[1];
  EXPECT_EQ(echo(second, "before"), "before");
  abortCarrier(*first);
  EXPECT_TRUE(first->shared()->closed());
  EXPECT_TRUE(readError(second));
  EXPECT_TRUE(readError(first));
  EXPECT_TRUE(peer->waitExited(0, 10s));
  // Closing after the abort is quiet and closes nothing twice.
  first->close();
  second->close();
}

}  // namespace
}  // namespace korvel::core::draxo
