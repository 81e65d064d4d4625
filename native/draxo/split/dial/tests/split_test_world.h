#pragma once

// An in-memory world for the split dialer on virtual time: a carrier pool and a physical
// dialer that record every dial and answer from scripted servers (pipe ends served by
// coroutines), the tunnel's DNS service answering from a name table, and a local router.

#include "lib/runtime/chan.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/dnswire/dns_answer.h"
#include "native/draxo/split/dial/split_dialer.h"

#include <asio/ip/address.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::split::testing {

struct Call {
  std::string via;  // "physical", "tunnel", "routed", "hinted", "icmp", "routed-icmp"
  std::string network;
  std::string address;
  std::string domain;
  std::string hint;
};

// How a scripted destination behaves.
enum class Server {
  refuse,     // the dial fails: connection refused
  hang,       // the dial waits until its token ends
  silent,     // connects, reads everything, never answers
  answer,     // connects, reads one chunk, answers "hi" and keeps reading
  sendFirst,  // connects, sends "x" at once, then reads in silence
  endAtOnce,  // connects and closes at once
};

// What servers received, per address.
struct Received {
  std::mutex mu;
  std::map<std::string, std::string> bytes;
  void add(const std::string& address, std::string_view data) {
    std::lock_guard lock(mu);
    bytes[address] += data;
  }
  std::string of(const std::string& address) {
    std::lock_guard lock(mu);
    return bytes[address];
  }
};

inline asio::awaitable<void> sendX(std::shared_ptr<runtime::Conn> end) {
  const std::string x = "x";
  co_await end->write(std::as_bytes(std::span(x)));
}

// Pipes do not buffer: what a server sends unasked goes from a task of its own, as a
// socket's buffer would let it.
inline asio::awaitable<void> serve(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> end, Server kind,
                                   std::string address, std::shared_ptr<Received> received) {
  std::array<std::byte, 8192> buffer{};
  if (kind == Server::endAtOnce) {
    (void)end->close();
    co_return;
  }
  if (kind == Server::sendFirst) rt.spawn(sendX(end));
  bool answered = false;
  for (;;) {
    auto got = co_await end->read(buffer);
    if (got.bytes == 0) co_return;
    received->add(address, std::string_view(reinterpret_cast<const char*>(buffer.data()), got.bytes));
    if (kind == Server::answer && !answered) {
      answered = true;
      const std::string hi = "hi";
      co_await end->write(std::as_bytes(std::span(hi)));
    }
  }
}

// The tunnel's DNS service: A and AAAA answers from a table; other names get NXDOMAIN.
class FakeDnsConn final : public runtime::DatagramConn {
 public:
  FakeDnsConn(runtime::Runtime& rt, std::map<std::string, std::vector<std::string>> names, bool silent)
      : _rt(rt), _names(std::move(names)), _silent(silent) {
    auto made = runtime::CancelToken().withCancel();
    _ctx = made.token;
    _cancel = made.cancel;
  }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    auto q = dnswire::dnsQuestionOf(data);
    if (!q) co_return runtime::IoResult{0, q.error()};
    if (_silent) co_return runtime::IoResult{data.size(), {}};
    std::vector<std::byte> reply;
    auto it = _names.find(q->name);
    if (it == _names.end()) {
      reply = dnswire::dnsEmptyAnswer(data, q->end);
      reply[3] = std::byte{0x83};
    } else {
      reply = dnswire::dnsEmptyAnswer(data, q->end);
      int count = 0;
      for (const auto& text : it->second) {
        auto ip = netstack::IpAddress::parse(text);
        if ((q->type == dnswire::kDnsTypeA) != ip->isV4()) continue;
        auto one = dnswire::dnsAddressAnswer(data, q->end, q->type, ip->bytes());
        reply.insert(reply.end(), one.begin() + static_cast<std::ptrdiff_t>(q->end), one.end());
        ++count;
      }
      reply[7] = static_cast<std::byte>(count);
    }
    _replies.trySend(std::move(reply));
    co_return runtime::IoResult{data.size(), {}};
  }
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override {
    auto receiving = _replies.recv(_ctx);
    auto got = co_await std::move(receiving);
    if (!got) co_return _ctx.cause().isTimeout() ? runtime::deadlineError() : runtime::closedError();
    co_return std::move(*got);
  }
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override {
    auto got = co_await readDatagram();
    if (!got) co_return runtime::IoResult{0, got.error()};
    const std::size_t n = std::min(buffer.size(), got->size());
    std::copy_n(got->begin(), n, buffer.begin());
    co_return runtime::IoResult{n, {}};
  }
  runtime::Error close() override {
    _cancel();
    return {};
  }
  runtime::ConnAddress localAddress() const override { return {}; }
  runtime::ConnAddress remoteAddress() const override { return {}; }
  // The deadline ends a waiting read by closing, which is all the callers here need.
  runtime::Error setReadDeadline(time::MonoTime at) override {
    if (at != time::MonoTime{}) {
      std::weak_ptr<bool> alive = _alive;
      auto cancel = _cancel;
      _rt.scheduleAt(at, [alive, cancel] {
        if (alive.lock()) cancel(runtime::deadlineError());
      });
    }
    return {};
  }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }

 private:
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  runtime::Runtime& _rt;
  std::map<std::string, std::vector<std::string>> _names;
  runtime::CancelToken _ctx;
  runtime::CancelFunc _cancel;
  runtime::Chan<std::vector<std::byte>> _replies{8};
  bool _silent;
};

// Shared by the fake dialers: the record of calls and the scripts.
struct Script {
  runtime::Runtime* rt = nullptr;
  std::mutex mu;
  std::vector<Call> calls;
  std::map<std::string, Server> servers;  // by "via host:port"; unlisted destinations answer
  std::map<std::string, std::vector<std::string>> names;
  std::shared_ptr<Received> received = std::make_shared<Received>();
  int dnsDials = 0;
  bool dnsDown = false;  // the tunnel's DNS service cannot be dialled
  bool dnsSilent = false;  // it takes queries and never answers

  std::vector<Call> takeCalls() {
    std::lock_guard lock(mu);
    return std::exchange(calls, {});
  }
};

inline asio::awaitable<ConnResult> scriptedDial(std::shared_ptr<Script> s, runtime::CancelToken token, Call call) {
  if (call.address == kTunnelDNSAddress && call.via != "physical") {
    {
      std::lock_guard lock(s->mu);
      ++s->dnsDials;
    }
    if (s->dnsDown) co_return runtime::Error::make(runtime::ErrorKind::unreachable, "DRAXO no carrier available");
    co_return std::shared_ptr<runtime::Conn>(std::make_shared<FakeDnsConn>(*s->rt, s->names, s->dnsSilent));
  }
  Server kind = Server::answer;
  {
    std::lock_guard lock(s->mu);
    s->calls.push_back(call);
    if (auto it = s->servers.find(call.via + " " + call.address); it != s->servers.end()) kind = it->second;
  }
  if (kind == Server::refuse) {
    co_return runtime::socketError(std::make_error_code(std::errc::connection_refused), "connect " + call.address);
  }
  if (kind == Server::hang) {
    co_await token.done();
    co_return token.err();
  }
  auto ends = runtime::makePipe(*s->rt);
  s->rt->spawn(serve(*s->rt, ends.second, kind, call.via + " " + call.address, s->received));
  co_return ends.first;
}

class FakePhysical final : public runtime::Dialer {
 public:
  explicit FakePhysical(std::shared_ptr<Script> s) : _s(std::move(s)) {}
  asio::awaitable<ConnResult> dial(runtime::CancelToken token, std::string network, std::string address) override {
    return scriptedDial(_s, std::move(token), Call{"physical", std::move(network), std::move(address), {}, {}});
  }

 private:
  std::shared_ptr<Script> _s;
};

// A pool with the plain dial and ICMP only.
class BarePool : public pools::CarrierPool {
 public:
  explicit BarePool(std::shared_ptr<Script> s) : _s(std::move(s)) {}
  asio::awaitable<ConnResult> dial(runtime::CancelToken token, std::string network, std::string address) override {
    return scriptedDial(_s, std::move(token), Call{"tunnel", std::move(network), std::move(address), {}, {}});
  }
  asio::awaitable<ConnResult> DialICMP(runtime::CancelToken token, std::string peer) override {
    return scriptedDial(_s, std::move(token), Call{"icmp", "icmp", std::move(peer), {}, {}});
  }
  std::size_t Count() const override { return 1; }
  runtime::CancelToken Done() const override { return {}; }
  runtime::Error Err() const override { return {}; }
  bool CanReconnect() const override { return true; }
  void Close() override {}

 protected:
  std::shared_ptr<Script> _s;
};

// A pool with every optional dial; `hints` says whether its entry carries exit hints.
class FullPool final : public BarePool, public pools::RoutedDialer, public pools::HintedDialer {
 public:
  FullPool(std::shared_ptr<Script> s, bool hints) : BarePool(std::move(s)), _hints(hints) {}
  asio::awaitable<ConnResult> DialRoutedIP(runtime::CancelToken token, std::string network, std::string address,
                                           std::string domain) override {
    return scriptedDial(_s, std::move(token),
                        Call{"routed", std::move(network), std::move(address), std::move(domain), {}});
  }
  asio::awaitable<ConnResult> DialHinted(runtime::CancelToken token, std::string network, std::string address,
                                         std::string domain, std::string hint) override {
    if (!_hints) return unsupported();
    return scriptedDial(_s, std::move(token),
                        Call{"hinted", std::move(network), std::move(address), std::move(domain), std::move(hint)});
  }
  asio::awaitable<ConnResult> DialRoutedICMP(runtime::CancelToken token, std::string address,
                                             std::string domain) override {
    return scriptedDial(_s, std::move(token), Call{"routed-icmp", "icmp", std::move(address), std::move(domain), {}});
  }

 private:
  static asio::awaitable<ConnResult> unsupported() {
    co_return pools::ErrNoExitHint();
  }
  bool _hints;
};

// A local router with fixed answers.
class FakeRouter final : public localnet::localNetRouter {
 public:
  std::map<std::string, std::vector<std::string>> overrides;  // domain -> servers
  bool up = true;
  bool overridesInDialer = false;
  std::optional<netstack::IpAddress> explicitAddress;  // the override servers' A answer
  int explicitAsked = 0;
  bool answerNothing = false;  // explicitAnswer handles nothing

  std::optional<std::vector<std::string>> explicitServers(std::string_view host) const override {
    std::string name(host);
    if (!name.empty() && name.back() == '.') name.pop_back();
    for (const auto& [domain, servers] : overrides) {
      if (name == domain || name.ends_with("." + domain)) return servers;
    }
    return std::nullopt;
  }
  asio::awaitable<std::optional<localnet::DnsBytes>> explicitAnswer(runtime::CancelToken,
                                                                    localnet::DnsBytes query) override {
    auto q = dnswire::dnsQuestionOf(query);
    if (!q || !explicitServers(q->name) || answerNothing) co_return std::nullopt;
    ++explicitAsked;
    if (explicitAddress && q->type == dnswire::kDnsTypeA) {
      co_return dnswire::dnsAddressAnswer(query, q->end, q->type, explicitAddress->bytes());
    }
    co_return dnswire::dnsEmptyAnswer(query, q->end);
  }
  bool covers(std::string_view) const override { return false; }
  asio::awaitable<localnet::LocalDial> dial(runtime::CancelToken token, std::string, std::string,
                                            localnet::TunnelDialFunc tunnel) override {
    localnet::LocalDial out;
    out.handled = true;
    auto dialing = tunnel(token);
    out.conn = co_await std::move(dialing);
    co_return out;
  }
  bool hasOverrides() const override { return !overrides.empty(); }
  bool localNetworkUp() const override { return up; }
  void setOverridesInDialer() override { overridesInDialer = true; }
};

struct World {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::shared_ptr<FullPool> pool;
  std::shared_ptr<FakePhysical> physical = std::make_shared<FakePhysical>(script);

  explicit World(bool hints = true) {
    script->rt = &rt;
    pool = std::make_shared<FullPool>(script, hints);
  }
  ~World() { clock.runUntilIdle(); }
};

}  // namespace korvel::core::split::testing
