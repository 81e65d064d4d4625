#include "native/draxo/tunnel/icmp/icmp_echo.h"

#include "lib/runtime/broadcast.h"
#include "lib/runtime/select.h"
#include "lib/runtime/task_group.h"
#include "native/draxo/tunnel/icmp/echo_packet.h"

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

namespace korvel::core::tunnel {

struct IcmpEcho::flow {
  flow(runtime::Runtime& rt, const runtime::CancelToken& parent) : tasks(rt, parent) {}

  netstack::IpAddress local;
  netstack::IpAddress peer;
  std::uint16_t id = 0;
  bool v6 = false;
  // The dial, reader and writer tasks; the group's token ends when the flow closes.
  runtime::TaskGroup tasks;
  runtime::WithCancel dialCtx;
  std::atomic<bool> closed{false};
  std::atomic<std::size_t> pending{0};  // write slots taken
  std::atomic<std::int64_t> unansweredSince{0};
  runtime::Broadcast queued;
  std::mutex mu;
  std::shared_ptr<runtime::Conn> conn;   // under mu
  bool closing = false;                  // under mu
  std::deque<std::vector<std::byte>> out;  // under mu

  // Queues a copy of one echo message when a write slot is free; drops it otherwise.
  bool enqueue(std::span<const std::byte> message, std::size_t slots) {
    {
      std::lock_guard lock(mu);
      if (closing) return false;
      std::size_t taken = pending.load();
      do {
        if (taken >= slots) return false;
      } while (!pending.compare_exchange_weak(taken, taken + 1));
      out.emplace_back(message.begin(), message.end());
    }
    queued.notify();
    return true;
  }
  std::optional<std::vector<std::byte>> next() {
    std::lock_guard lock(mu);
    if (out.empty()) return std::nullopt;
    auto message = std::move(out.front());
    out.pop_front();
    return message;
  }
};

namespace {

std::int64_t nanosOf(time::MonoTime t) { return t.time_since_epoch().count(); }

bool timedOut(const runtime::Error& err) {
  return runtime::is(err, runtime::ErrorKind::ioTimeout) || runtime::is(err, runtime::ErrorKind::deadlineExceeded);
}

}  // namespace

IcmpEcho::IcmpEcho(PrivateTag, runtime::Runtime& rt, runtime::CancelToken tunnelCtx, IcmpDialFunc dial,
                   pump::PacketWriter& writer, TunnelSide tunnel, IcmpLimits limits)
    : _rt(rt),
      _ctx(std::move(tunnelCtx)),
      _dial(std::move(dial)),
      _writer(writer),
      _tunnel(std::move(tunnel)),
      _limits(limits) {}

std::shared_ptr<IcmpEcho> IcmpEcho::create(runtime::Runtime& rt, runtime::CancelToken tunnelCtx, IcmpDialFunc dial,
                                           pump::PacketWriter& writer, TunnelSide tunnel, IcmpLimits limits) {
  return std::make_shared<IcmpEcho>(PrivateTag{}, rt, std::move(tunnelCtx), std::move(dial), writer,
                                    std::move(tunnel), limits);
}

bool IcmpEcho::handle(std::span<const std::byte> packet) {
  const auto request = parseEchoRequest(packet);
  if (!request) return false;
  const key k{request->destination, request->id};
  if (auto f = flowFor(k, request->source, request->v6)) (void)f->enqueue(request->message, _limits.writeSlots);
  // Taken in every case: a request that finds no flow is dropped, not answered by the stack.
  return true;
}

std::shared_ptr<IcmpEcho::flow> IcmpEcho::flowFor(const key& k, const netstack::IpAddress& local, bool v6) {
  std::lock_guard lock(_mu);
  if (_ctx.isDone() || (_tunnel.alive && !_tunnel.alive())) return nullptr;
  if (auto it = _flows.find(k); it != _flows.end()) return it->second;
  if (_owned >= _limits.maxFlows || !_dial) return nullptr;
  if (_tunnel.reserve && !_tunnel.reserve()) return nullptr;
  auto f = std::make_shared<flow>(_rt, _ctx);
  f->local = local;
  f->peer = k.peer;
  f->id = k.id;
  f->v6 = v6;
  f->dialCtx = f->tasks.token().withTimeout(_rt, _limits.dialLimit);
  _flows.emplace(k, f);
  ++_owned;
  f->tasks.spawn(dialTask(shared_from_this(), k, f));
  return f;
}

asio::awaitable<void> IcmpEcho::dialTask(std::shared_ptr<IcmpEcho> self, key k, std::shared_ptr<flow> f) {
  const runtime::CancelToken token = f->dialCtx.token;
  auto dialling = self->_dial(token, k.peer.toString());
  runtime::Result<std::shared_ptr<runtime::Conn>> got = co_await std::move(dialling);
  const bool ended = token.isDone();
  f->dialCtx.cancel();
  if (!got || ended) {
    if (got && *got) (void)(*got)->close();
    self->drop(k, f);
    co_return;
  }
  std::shared_ptr<runtime::Conn> conn = *got;
  bool keep = false;
  {
    std::lock_guard lock(f->mu);
    if (!f->closing && (!self->_tunnel.alive || self->_tunnel.alive())) {
      f->conn = conn;
      keep = true;
    }
  }
  if (!keep) {
    (void)conn->close();
    self->drop(k, f);
    co_return;
  }
  f->tasks.spawn(readTask(self, k, f));
  f->tasks.spawn(writeTask(self, k, f));
}

asio::awaitable<void> IcmpEcho::writeTask(std::shared_ptr<IcmpEcho> self, key k, std::shared_ptr<flow> f) {
  const runtime::CancelToken done = f->tasks.token();
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(f->mu);
    conn = f->conn;
  }
  for (;;) {
    const std::uint64_t seen = f->queued.generation();
    auto message = f->next();
    if (!message) {
      if (done.isDone()) break;
      runtime::Select select;
      select.done(done);
      select.change(f->queued, seen);
      co_await select.wait();
      continue;
    }
    (void)conn->setWriteDeadline(self->_rt.now() + self->_limits.writeDeadline);
    auto writing = conn->write(*message);
    runtime::IoResult wrote = co_await std::move(writing);
    f->pending.fetch_sub(1);
    if (!wrote.ok()) break;
    std::int64_t unset = 0;
    f->unansweredSince.compare_exchange_strong(unset, nanosOf(self->_rt.now()));
  }
  self->drop(k, f);
}

asio::awaitable<void> IcmpEcho::readTask(std::shared_ptr<IcmpEcho> self, key k, std::shared_ptr<flow> f) {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(f->mu);
    conn = f->conn;
  }
  const IcmpLimits& limits = self->_limits;
  std::vector<std::byte> buffer(limits.readBuffer);
  time::MonoTime lastActivity = self->_rt.now();
  for (;;) {
    (void)conn->setReadDeadline(self->_rt.now() + limits.readPoll);
    auto reading = conn->read(buffer);
    runtime::IoResult got = co_await std::move(reading);
    const time::MonoTime now = self->_rt.now();
    if (!got.ok()) {
      if (!timedOut(got.error) || f->tasks.token().isDone()) break;
      const std::int64_t since = f->unansweredSince.load();
      if (since != 0 && nanosOf(now) - since >= limits.unanswered.count()) break;
      if (now - lastActivity >= limits.idle) break;
      continue;
    }
    lastActivity = now;
    f->unansweredSince.store(0);
    if (got.bytes < 8) continue;
    std::vector<std::byte> message(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.bytes));
    // The node may answer with another identifier: the pinging program waits for its own.
    message[4] = static_cast<std::byte>(f->id >> 8);
    message[5] = static_cast<std::byte>(f->id & 0xff);
    const auto reply = buildEchoReply(f->v6, f->local, f->peer, message);
    if (!reply) continue;
    // A stopped tunnel writes nothing more into the adapter.
    if (self->_tunnel.alive && !self->_tunnel.alive()) break;
    if (auto err = self->_writer.WritePacket(*reply)) break;
    if (self->_tunnel.wrote) self->_tunnel.wrote(reply->size());
  }
  self->drop(k, f);
}

void IcmpEcho::drop(const key& k, const std::shared_ptr<flow>& f) {
  {
    std::lock_guard lock(_mu);
    if (auto it = _flows.find(k); it != _flows.end() && it->second == f) _flows.erase(it);
  }
  closeFlow(f);
}

void IcmpEcho::closeFlow(const std::shared_ptr<flow>& f) {
  if (f->closed.exchange(true)) return;
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(f->mu);
    f->closing = true;
    conn = std::move(f->conn);
  }
  f->tasks.cancel();
  f->dialCtx.cancel();
  if (conn) (void)conn->close();
  _rt.spawn(releaseTask(shared_from_this(), f));
}

asio::awaitable<void> IcmpEcho::releaseTask(std::shared_ptr<IcmpEcho> self, std::shared_ptr<flow> f) {
  const runtime::CancelToken unbounded;
  auto joining = f->tasks.join(unbounded);
  (void)co_await std::move(joining);
  {
    std::lock_guard lock(f->mu);
    f->pending.fetch_sub(f->out.size());
    f->out.clear();
  }
  {
    std::lock_guard lock(self->_mu);
    --self->_owned;
  }
  if (self->_tunnel.release) self->_tunnel.release();
}

void IcmpEcho::closeAll() {
  std::map<key, std::shared_ptr<flow>> flows;
  {
    std::lock_guard lock(_mu);
    flows.swap(_flows);
  }
  for (const auto& [k, f] : flows) closeFlow(f);
}

std::size_t IcmpEcho::flows() const {
  std::lock_guard lock(_mu);
  return _flows.size();
}

std::size_t IcmpEcho::owned() const {
  std::lock_guard lock(_mu);
  return _owned;
}

}  // namespace korvel::core::tunnel
