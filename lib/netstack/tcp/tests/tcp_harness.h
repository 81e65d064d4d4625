#pragma once

// Test harnesses for TCP: a TcpHost on a Runtime (virtual or real clock), a wire that
// joins two TCP protocols with injectable loss, delay and reordering, and helpers to
// inject hand-made segments into one protocol and read what it sent.

#include "lib/netstack/tcp/segment.h"
#include "lib/netstack/tcp/tcp_host.h"
#include "lib/netstack/tcp/tcp_forwarder.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/netstack/tcp/tcp_stream_conn.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"

#include <asio/post.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace korvel::netstack::tcp::testing {

using namespace std::chrono_literals;

inline IpAddress addressA() { return IpAddress::v4(10, 0, 0, 1); }
inline IpAddress addressB() { return IpAddress::v4(10, 0, 0, 2); }

// The same flow seen from the other end.
inline TransportEndpointId reversed(const TransportEndpointId& id) {
  return {id.remoteAddress, id.remotePort, id.localAddress, id.localPort};
}

// A TcpHost on a runtime: its strand is an Asio strand, its timers are wake-ups of the
// runtime's clock posted to the strand, and what it sends goes to `wire`.
class TestHost final : public TcpHost {
 public:
  using Wire = std::function<void(const TransportEndpointId&, PacketBuffer)>;

  TestHost(runtime::Runtime& rt, std::uint32_t seed)
      : _rt(rt), _strand(asio::make_strand(rt.executor())), _random(seed), _state(std::make_shared<State>()) {}
  ~TestHost() override { stop(); }

  void setWire(Wire wire) { _wire = std::move(wire); }
  void setMtu(std::size_t mtu) { _mtu = mtu; }
  // A route whose link cuts segments of up to `bytes` itself (0: none).
  void setLargestSegment(std::size_t bytes) { _largestSegment = bytes; }
  void stop() { _state->stopped = true; }
  // Stops the host and waits (real clock) until everything already on its strand ran.
  void drain() {
    stop();
    std::promise<void> done;
    asio::post(_strand, [&done] { done.set_value(); });
    done.get_future().wait();
  }

  time::MonoTime now() const override { return _rt.now(); }
  std::unique_ptr<HostTimer> makeTimer(std::function<void()> onFire) override {
    return std::make_unique<Timer>(*this, std::move(onFire));
  }
  bool post(std::function<void()> fn) override {
    if (_state->stopped) return false;
    asio::post(_strand, [state = _state, fn = std::move(fn)] {
      if (!state->stopped) fn();
    });
    return true;
  }
  void spawn(std::function<void()> fn) override { _rt.post(std::move(fn)); }
  bool send(const TransportEndpointId& id, PacketBuffer segment) override {
    if (_wire) _wire(id, std::move(segment));
    return true;
  }
  void whenWritable(std::function<void()> fn) override { post(std::move(fn)); }
  std::size_t mtu(const TransportEndpointId&) const override { return _mtu; }
  std::size_t largestSegment(const TransportEndpointId&) const override { return _largestSegment; }
  std::uint32_t random32() override {
    std::lock_guard lock(_randomMutex);
    return static_cast<std::uint32_t>(_random());
  }
  StackCounters::Tcp& counters() override { return _counters.tcp; }
  std::shared_ptr<MemoryAccount> openMemoryAccount() override { return _memory.openAccount(); }
  runtime::Runtime& runtime() override { return _rt; }

  MemoryPool& memory() { return _memory; }
  const StackCounters::Tcp& tcpCounters() const { return _counters.tcp; }
  // Runs fn on the strand (for test code that must touch strand state).
  void onStrand(std::function<void()> fn) { post(std::move(fn)); }

 private:
  struct State {
    std::atomic<bool> stopped{false};
  };

  class Timer final : public HostTimer {
   public:
    Timer(TestHost& host, std::function<void()> onFire)
        : _host(host), _shared(std::make_shared<Shared>()) {
      _shared->onFire = std::move(onFire);
    }
    ~Timer() override { stop(); }
    void resetAt(time::MonoTime at) override {
      stop();
      const std::uint64_t generation = ++_shared->generation;
      _shared->armed = true;
      _shared->deadline = at;
      std::weak_ptr<Shared> weak = _shared;
      TestHost* host = &_host;
      auto state = _host._state;
      _wake = _host._rt.scheduleAt(at, [weak, generation, host, state] {
        if (state->stopped) return;
        host->post([weak, generation] {
          auto shared = weak.lock();
          if (!shared || shared->generation != generation || !shared->armed) return;
          shared->armed = false;
          shared->onFire();
        });
      });
    }
    void stop() override {
      ++_shared->generation;
      _shared->armed = false;
      if (_wake != 0) _host._rt.cancelWake(_wake);
      _wake = 0;
    }
    bool armed() const override { return _shared->armed; }
    time::MonoTime deadline() const override { return _shared->deadline; }

   private:
    struct Shared {
      std::function<void()> onFire;
      std::uint64_t generation = 0;
      bool armed = false;
      time::MonoTime deadline{};
    };
    TestHost& _host;
    std::shared_ptr<Shared> _shared;
    runtime::Runtime::WakeId _wake = 0;
  };

  runtime::Runtime& _rt;
  asio::strand<asio::any_io_executor> _strand;
  std::mutex _randomMutex;
  std::mt19937 _random;
  std::shared_ptr<State> _state;
  Wire _wire;
  std::size_t _mtu = 1500;
  std::size_t _largestSegment = 0;
  StackCounters _counters;
  MemoryPool _memory;
};

// Two TCP protocols joined by a wire on one runtime. Every segment crosses after
// `latency`; `filter` may drop (answer false) or delay a segment further.
struct TwoStacks {
  struct Verdict {
    bool deliver = true;
    time::Duration extraDelay{};
  };
  // Called for every segment, on the sender's strand; `fromA` tells the direction.
  using Filter = std::function<Verdict(bool fromA, const TcpSegment& segment)>;

  explicit TwoStacks(runtime::Runtime& rt, TcpSettings settings = {}, time::Duration latency = 5ms)
      : rt(rt), hostA(rt, 1), hostB(rt, 2), a(hostA, settings), b(hostB, settings), latency(latency) {
    hostA.setWire([this](const TransportEndpointId& id, PacketBuffer s) { carry(true, id, std::move(s)); });
    hostB.setWire([this](const TransportEndpointId& id, PacketBuffer s) { carry(false, id, std::move(s)); });
  }
  ~TwoStacks() {
    *alive = false;
    hostA.stop();
    hostB.stop();
  }

  void carry(bool fromA, const TransportEndpointId& id, PacketBuffer segment) {
    Verdict v;
    if (filter) {
      auto parsed = parseSegment(segment.bytes());
      v = filter(fromA, *parsed);
    }
    if (!v.deliver) return;
    auto bytes = std::make_shared<std::vector<std::byte>>(segment.release());
    TestHost& to = fromA ? hostB : hostA;
    TcpProtocol& protocol = fromA ? b : a;
    const auto target = reversed(id);
    rt.scheduleAt(rt.now() + latency + v.extraDelay, [alive = alive, &to, &protocol, target, bytes] {
      if (!*alive) return;
      to.post([&protocol, target, bytes] { protocol.receive(target, *bytes); });
    });
  }

  // On a real clock: stops both hosts and waits until their strands ran out, so that
  // nothing of the protocols runs any more when they are destroyed.
  void quiesce() {
    *alive = false;
    for (TestHost* h : {&hostA, &hostB}) h->drain();
  }

  // A flow from A's port 40000 to B's port 80, as A sees it.
  static TransportEndpointId flowAtoB(std::uint16_t port = 40000) { return {addressA(), port, addressB(), 80}; }

  runtime::Runtime& rt;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
  TestHost hostA;
  TestHost hostB;
  TcpProtocol a;
  TcpProtocol b;
  time::Duration latency;
  Filter filter;
};

// Bytes of a segment for injection.
struct SegmentFields {
  std::uint16_t from = 1234;  // the application's port
  std::uint16_t to = 80;
  std::uint32_t seq = 0;
  std::uint32_t ack = 0;
  std::uint8_t flags = flag::ack;
  std::uint16_t window = 65535;
  TcpOptions options;
  std::vector<std::byte> payload;
};

inline std::vector<std::byte> segmentBytes(const SegmentFields& s) {
  TcpHeader h;
  h.sourcePort = s.from;
  h.destinationPort = s.to;
  h.seq = s.seq;
  h.ack = s.ack;
  h.flags = s.flags;
  h.window = s.window;
  return buildSegment(h, s.options, s.payload).release();
}

inline std::vector<std::byte> pattern(std::size_t n, std::uint32_t seed = 7) {
  std::vector<std::byte> out(n);
  std::uint32_t x = seed;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::byte>(x >> 24);
  }
  return out;
}

}  // namespace korvel::netstack::tcp::testing

namespace korvel::netstack::tcp::testing {

// Coroutines for tests (free functions with their inputs by value).
using ConnResult = runtime::Result<std::shared_ptr<TcpStreamConn>>;

inline asio::awaitable<runtime::Error> writeAll(std::shared_ptr<TcpStreamConn> conn, std::vector<std::byte> data,
                                               bool halfClose) {
  auto r = co_await conn->write(data);
  if (r.error) co_return r.error;
  if (halfClose) co_return conn->closeWrite();
  co_return runtime::Error{};
}

// One write, keeping its bytes alive for as long as it runs.
inline asio::awaitable<runtime::IoResult> writeOnce(std::shared_ptr<TcpStreamConn> conn, std::vector<std::byte> data) {
  co_return co_await conn->write(data);
}

struct ReadOutcome {
  std::vector<std::byte> data;
  runtime::Error error;  // end of stream for a clean end
};

inline asio::awaitable<ReadOutcome> readAll(std::shared_ptr<TcpStreamConn> conn, std::size_t chunk = 7000) {
  ReadOutcome out;
  std::vector<std::byte> buffer(chunk);
  for (;;) {
    auto r = co_await conn->read(buffer);
    out.data.insert(out.data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.bytes));
    if (r.error) {
      out.error = r.error;
      co_return out;
    }
  }
}

// Accepts every connection request and keeps the streams.
struct Acceptor {
  std::mutex mutex;
  std::vector<std::shared_ptr<TcpStreamConn>> accepted;
  std::vector<runtime::Error> failures;
  std::size_t requests = 0;

  std::size_t count() {
    std::lock_guard lock(mutex);
    return accepted.size();
  }
  std::shared_ptr<TcpStreamConn> at(std::size_t i) {
    std::lock_guard lock(mutex);
    return accepted.at(i);
  }
};

inline asio::awaitable<void> acceptOne(std::shared_ptr<TcpForwarderRequest> request, std::shared_ptr<Acceptor> into) {
  auto conn = co_await request->createEndpoint();
  request->complete(!conn.ok());
  std::lock_guard lock(into->mutex);
  if (conn) {
    into->accepted.push_back(*conn);
  } else {
    into->failures.push_back(conn.error());
  }
}

inline std::shared_ptr<TcpForwarder> acceptEverything(TcpProtocol& protocol, runtime::Runtime& rt,
                                                     std::shared_ptr<Acceptor> into,
                                                     TcpForwarder::Options options = {}) {
  return TcpForwarder::install(protocol, options, [&rt, into](std::shared_ptr<TcpForwarderRequest> request) {
    {
      std::lock_guard lock(into->mutex);
      ++into->requests;
    }
    rt.spawn(acceptOne(std::move(request), into));
  });
}

}  // namespace korvel::netstack::tcp::testing
