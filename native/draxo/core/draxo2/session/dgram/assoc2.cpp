#include "native/draxo/core/draxo2/session/assoc2.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {

bool latencySensitive(const draxo::Endpoint& ep) { return ep.DNSService || ep.ICMPEcho || ep.Port == 53; }

assoc::assoc(std::shared_ptr<Session> session, std::uint32_t flowID, draxo::Endpoint ep)
    : s(std::move(session)),
      id(flowID),
      latency(latencySensitive(ep)),
      remote(std::move(ep)),
      openDone(runtime::CancelToken().withCancel()) {}

assoc::~assoc() = default;

assocRef newAssoc(std::shared_ptr<Session> s, std::uint32_t id, draxo::Endpoint ep) {
  auto a = std::make_shared<assoc>(std::move(s), id, std::move(ep));
  a->lastActivity.store(a->s->nowNanos(), std::memory_order_relaxed);
  return a;
}

runtime::IoResult assoc::Write(std::span<const std::byte> p) {
  if (static_cast<std::int64_t>(p.size()) > s->lim.MaxDatagram) return {0, draxo::LimitExceeded.err()};
  {
    std::lock_guard lock(mu);
    if (err) return {0, err};
    if (closed) return {0, runtime::closedError()};
  }
  lastActivity.store(s->nowNanos(), std::memory_order_relaxed);
  // The one copy of the send path: from the owner's buffer into the frame's.
  const crypto::ByteView view(reinterpret_cast<const std::uint8_t*>(p.data()), p.size());
  s->sendDatagram(shared_from_this(), draxo::PayloadBuffer::copyOf(view));
  return {p.size(), {}};
}

asio::awaitable<runtime::IoResult> assoc::write(std::span<const std::byte> data) { co_return Write(data); }

void assoc::push(std::vector<std::byte> b) {
  {
    std::lock_guard lock(mu);
    if (closed || err) return;
    const auto size = static_cast<std::int64_t>(b.size());
    while (!q.empty() && (q.size() >= assocQueue || qB + size > assocQueueBytes)) {
      qB -= static_cast<std::int64_t>(q.front().size());
      q.pop_front();
    }
    qB += size;
    q.push_back(std::move(b));
  }
  lastActivity.store(s->nowNanos(), std::memory_order_relaxed);
  rwake.post();
}

void assoc::fail(runtime::Error e) {
  {
    std::lock_guard lock(mu);
    if (!err) err = e ? std::move(e) : runtime::closedError();
    q.clear();
    qB = 0;
  }
  rwake.post();
}

runtime::Error assoc::Close() {
  {
    std::lock_guard lock(mu);
    const bool ended = closed || err;
    closed = true;
    if (ended) return {};
    q.clear();
    qB = 0;
  }
  rwake.post();
  s->resetAssoc(shared_from_this(), draxo::Normal, true);
  return {};
}

asio::awaitable<runtime::Result<std::vector<std::byte>>> assoc::ReadDatagram() { return readNext(shared_from_this()); }

asio::awaitable<runtime::Result<std::vector<std::byte>>> assoc::readNext(std::shared_ptr<assoc> a) {
  for (;;) {
    time::MonoTime deadline{};
    {
      std::lock_guard lock(a->mu);
      if (!a->q.empty()) {
        std::vector<std::byte> head = std::move(a->q.front());
        a->q.pop_front();
        a->qB -= static_cast<std::int64_t>(head.size());
        co_return head;
      }
      if (a->err) co_return a->err;
      if (a->closed) co_return runtime::closedError();
      deadline = a->rdl;
    }
    runtime::WakeSignal wake = a->rwake;
    runtime::CancelToken ended = a->s->Done();
    std::optional<signalMark> none;
    runtime::Error waited = co_await waitSignal(a->s->rt, wake, none, ended, deadline);
    if (!waited) continue;
    if (runtime::is(waited, runtime::closedError())) {
      runtime::Error end = a->s->Err();
      co_return end ? end : runtime::closedError();
    }
    co_return waited;
  }
}

asio::awaitable<runtime::IoResult> assoc::Read(std::span<std::byte> p) { return readInto(shared_from_this(), p); }

asio::awaitable<runtime::IoResult> assoc::readInto(std::shared_ptr<assoc> a, std::span<std::byte> p) {
  runtime::Result<std::vector<std::byte>> got = co_await readNext(a);
  if (!got) co_return runtime::IoResult{0, got.error()};
  const std::size_t n = std::min(p.size(), got->size());
  if (n > 0) std::memcpy(p.data(), got->data(), n);
  co_return runtime::IoResult{n, {}};
}

flowAddr assoc::LocalAddr() const {
  std::lock_guard lock(mu);
  return flowAddr{"udp", bound.String()};
}

flowAddr assoc::RemoteAddr() const { return flowAddr{"udp", remote.String()}; }

runtime::ConnAddress assoc::localAddress() const {
  auto a = LocalAddr();
  return runtime::ConnAddress::named(a.network, a.address);
}

runtime::ConnAddress assoc::remoteAddress() const {
  auto a = RemoteAddr();
  return runtime::ConnAddress::named(a.network, a.address);
}

runtime::Error assoc::SetDeadline(time::MonoTime t) { return SetReadDeadline(t); }

runtime::Error assoc::SetReadDeadline(time::MonoTime t) {
  {
    std::lock_guard lock(mu);
    rdl = t;
  }
  rwake.post();
  return {};
}

runtime::Error assoc::SetWriteDeadline(time::MonoTime) { return {}; }

}  // namespace korvel::core::draxo2
