#pragma once

// Helpers for the stream tests: chunks put in flight by hand, and application calls run as
// tasks on the fixture's virtual time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2::testing {

// Puts `n` chunks of `len` bytes in flight on `c` (sequences nextSeq onwards), the i-th
// written at `wroteNs[i]` (0: queued, not yet written). Called with the session mutex held.
inline void putInFlight(Session& s, stream& st, const carrierRef& c, std::size_t n, std::size_t len,
                        const std::vector<std::int64_t>& wroteNs = {}) {
  for (std::size_t i = 0; i < n; ++i) {
    auto ch = std::make_shared<chunk>();
    ch->seq = st.nextSeq++;
    ch->data = draxo::PayloadBuffer::allocate(len);
    ch->car = c;
    ch->sentAt = s.now();
    ch->inflight = c != nullptr;
    ch->on.store(c.get());
    if (i < wroteNs.size()) ch->wrote.store(wroteNs[i]);
    if (c) c->inflight += static_cast<std::int64_t>(len);
    st.unacked.push_back(ch);
    st.unackedB += static_cast<std::int64_t>(len);
    st.sendHeld += static_cast<std::int64_t>(len);
    if (!st.ctrl) s.sendHeld += static_cast<std::int64_t>(len);
  }
}

inline std::vector<std::byte> bytesOf(std::size_t n, std::uint8_t fill = 0x5a) {
  return std::vector<std::byte>(n, std::byte{fill});
}

inline draxo::PayloadBuffer payload(std::size_t n, std::uint8_t fill = 0x5a) {
  std::vector<std::uint8_t> b(n, fill);
  return draxo::PayloadBuffer::copyOf(crypto::ByteView(b));
}

// The outcome of an application call started as a task; empty while it still waits.
template <class T>
using outcome = std::shared_ptr<std::optional<T>>;

inline asio::awaitable<void> writeTask(streamRef st, std::vector<std::byte> data, outcome<runtime::IoResult> out) {
  *out = co_await st->Write(data);
}

inline asio::awaitable<void> readTask(streamRef st, std::size_t n, outcome<runtime::IoResult> out,
                                      std::shared_ptr<std::vector<std::byte>> into) {
  into->resize(n);
  auto r = co_await st->Read(*into);
  into->resize(r.bytes);
  *out = r;
}

inline outcome<runtime::IoResult> startWrite(runtime::Runtime& rt, streamRef st, std::size_t n) {
  auto out = std::make_shared<std::optional<runtime::IoResult>>();
  rt.spawn(writeTask(std::move(st), bytesOf(n), out));
  return out;
}

}  // namespace korvel::core::draxo2::testing
