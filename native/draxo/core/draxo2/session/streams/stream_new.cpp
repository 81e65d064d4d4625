/*
 * Creates streams with their starting windows and holds the small accessors: activity time,
 * deadlines, addresses and capability lookup. Deadlines are stored under `mu` and followed by a
 * wake-up, so that a waiting operation can pick up the new value.
 */
#include <algorithm>

#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

// Stream 0 is the control stream, and `ctrl` is what exempts it from the session-wide data
// accounting elsewhere.
stream::stream(std::shared_ptr<Session> session, std::uint32_t streamID)
    : s(std::move(session)), id(streamID), ctrl(streamID == 0), openDone(runtime::CancelToken().withCancel()) {}

stream::~stream() = default;

streamRef newStream(std::shared_ptr<Session> s, std::uint32_t id) {
  auto st = std::make_shared<stream>(std::move(s), id);
  // Taken from the stream because the parameter `s` has been moved from and is empty by now.
  Session& ses = *st->s;
  const std::int64_t initial = std::min<std::int64_t>(ses.lim.StreamWindow, initialWindow);
  st->peerWin = initial;
  st->lastWin.store(ses.lim.StreamWindow, std::memory_order_relaxed);
  if (ses.credit) {
    const std::int64_t c = st->ctrl ? ses.ctrlReserve : initial;
    // Sending and receiving edges start at the same credit with no frame exchanged, so a first
    // write need not wait for a grant.
    st->edgeU = st->edge = static_cast<std::uint64_t>(c);
    st->target = c;
    st->creditAhead.store(c, std::memory_order_relaxed);
    st->lastWin.store(c, std::memory_order_relaxed);
    st->lastAlloc.store(c, std::memory_order_relaxed);
  }
  st->touch();
  return st;
}

// Relaxed order is enough, as the value is a lone timestamp that publishes no other data.
void stream::touch() { activity.store(s->nowNanos(), std::memory_order_relaxed); }

time::Duration stream::idleFor(time::MonoTime now) const {
  return time::Duration(s->nanosAt(now) - activity.load(std::memory_order_relaxed));
}

runtime::Error stream::SetDeadline(time::MonoTime t) {
  {
    std::lock_guard lock(mu);
    rdl = t;
    wdl = t;
  }
  // Waking the reader makes its loop load the new deadline; without this it would sleep on with
  // the old one.
  rwake.post();
  wwake.post();
  return {};
}

runtime::Error stream::SetReadDeadline(time::MonoTime t) {
  {
    std::lock_guard lock(mu);
    rdl = t;
  }
  rwake.post();
  return {};
}

runtime::Error stream::SetWriteDeadline(time::MonoTime t) {
  {
    std::lock_guard lock(mu);
    wdl = t;
  }
  wwake.post();
  return {};
}

flowAddr stream::LocalAddr() const {
  std::lock_guard lock(mu);
  return flowAddr{"tcp", bound.String()};
}

flowAddr stream::RemoteAddr() const {
  std::lock_guard lock(mu);
  return flowAddr{"tcp", remote.String()};
}

runtime::ConnAddress stream::localAddress() const {
  auto a = LocalAddr();
  return runtime::ConnAddress::named(a.network, a.address);
}

runtime::ConnAddress stream::remoteAddress() const {
  auto a = RemoteAddr();
  return runtime::ConnAddress::named(a.network, a.address);
}

// HalfCloser is the one capability offered here, which lets callers find CloseWrite through the
// generic connection type.
void* stream::findCapability(const std::type_info& type) {
  return runtime::detail::offerCapability<runtime::HalfCloser>(this, type);
}

}  // namespace korvel::core::draxo2
