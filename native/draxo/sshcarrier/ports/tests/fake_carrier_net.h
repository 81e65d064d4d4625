#pragma once

// A carrier network on virtual time for the dial tests: each port of a host refuses,
// answers after a delay, or stays silent until the attempt gives up; every attempt is
// recorded with its start and its deadline.

#include "lib/runtime/conn_address.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::ports::testing {

enum class PortBehaviour { refuse, silent, accept };

struct PortPlan {
  PortBehaviour behaviour = PortBehaviour::refuse;
  time::Duration after{};
};

struct Attempt {
  std::string address;
  time::MonoTime at;
  std::optional<time::MonoTime> deadline;
};

struct FakeCarrierNet {
  explicit FakeCarrierNet(runtime::Runtime& runtime) : rt(runtime) {}

  runtime::Runtime& rt;
  std::map<std::string, PortPlan> plans;  // by port; others refuse at once
  std::mutex mu;
  std::vector<Attempt> attempts;
  std::vector<std::shared_ptr<runtime::Conn>> farEnds;

  std::vector<std::string> attemptedPorts() {
    std::lock_guard lock(mu);
    std::vector<std::string> ports;
    for (const auto& a : attempts) {
      const auto split = runtime::splitHostPort(a.address);
      ports.push_back(split ? split->port : a.address);
    }
    return ports;
  }
};

inline asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> fakeCarrierDial(
    std::shared_ptr<FakeCarrierNet> net, runtime::CancelToken token, std::string network, std::string address) {
  (void)network;
  const auto split = runtime::splitHostPort(address);
  const std::string port = split ? split->port : std::string();
  PortPlan plan;
  {
    std::lock_guard lock(net->mu);
    net->attempts.push_back({address, net->rt.now(), token.deadline()});
    if (auto found = net->plans.find(port); found != net->plans.end()) plan = found->second;
  }
  if (plan.behaviour == PortBehaviour::silent) {
    co_await token.done();
    co_return token.err();
  }
  if (plan.after > time::Duration::zero()) {
    if (auto err = co_await runtime::sleepFor(net->rt, plan.after, token)) co_return err;
  }
  if (plan.behaviour == PortBehaviour::refuse)
    co_return runtime::Error::make(runtime::ErrorKind::refused, "dial tcp " + address + ": connection refused");
  auto pipe = runtime::makePipe(net->rt);
  std::lock_guard lock(net->mu);
  net->farEnds.push_back(pipe.second);
  co_return pipe.first;
}

inline draxo::SSHDialFunc fakeDialFunc(std::shared_ptr<FakeCarrierNet> net) {
  return [net](runtime::CancelToken token, std::string network, std::string address) {
    return fakeCarrierDial(net, std::move(token), std::move(network), std::move(address));
  };
}

}  // namespace korvel::core::ports::testing
