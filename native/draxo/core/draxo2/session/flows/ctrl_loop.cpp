#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "lib/crypto/big_endian.h"
#include "lib/runtime/read_buffer.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/draxo2/control/authorized.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/session/flows/ctrl_write.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/endpoint.h"

namespace korvel::core::draxo2 {
namespace {

// The node's answer to an open: the flow stops opening, takes its bound endpoint (cOpenOK)
// or is reset with the node's code (cOpenErr), and its opener is woken. An answer for a
// flow that is no longer in the tables was for one reset meanwhile and is ignored; one for
// a flow that is not opening breaks the protocol.
template <class Flow>
runtime::Error answerOpen(Session& s, const std::shared_ptr<Flow>& f, const ctrlMsg& m) {
  const bool ok = m.t == ctrlType::cOpenOK;
  draxo::Endpoint bound;
  if (ok) {
    runtime::Result<draxo::Endpoint> decoded = draxo::DecodeEndpoint(m.payload);
    if (!decoded) return ErrProtocol();
    bound = std::move(*decoded);
  }
  bool wasOpening = false;
  {
    std::lock_guard lock(f->mu);
    wasOpening = f->opening;
    if (wasOpening) {
      f->opening = false;
      if (ok) f->bound = std::move(bound);
    }
  }
  if (!wasOpening) {
    // A reset that raced this answer has already settled the open.
    bool removed = false;
    if constexpr (std::is_same_v<Flow, stream>) {
      std::lock_guard lock(s.mu);
      removed = f->removed;
    } else {
      std::shared_lock lock(s.amu);
      removed = f->removed;
    }
    return removed ? runtime::Error{} : protocolErrorWith("answer to an open that is not pending");
  }
  if (!ok) {
    const draxo::Code code(crypto::loadBe16(m.payload.data()));
    if constexpr (std::is_same_v<Flow, stream>) {
      s.resetStream(f, code, false);
    } else {
      s.resetAssoc(f, code, false);
    }
  }
  f->openDone.cancel();
  return {};
}

// The node's go-away: no new flows from now on, and the session ends after the drain.
void goAway(Session& s, const ctrlMsg& m) {
  const draxo::Code code(crypto::loadBe16(m.payload.data()));
  const std::uint32_t drainMs = crypto::loadBe32(m.payload.data() + 2);
  s.draining.store(true, std::memory_order_relaxed);
  const runtime::Error end = (code == draxo::Normal ? draxo::Draining : code).err();
  std::weak_ptr<Session> weak = s.weak_from_this();
  s.rt.scheduleAt(s.rt.now() + std::chrono::milliseconds(drainMs), [weak, end] {
    if (auto live = weak.lock()) live->fail(end);
  });
}

}  // namespace

runtime::Error Session::clientCtrl(const ctrlMsg& m) {
  switch (m.t) {
    case ctrlType::cAuthorized: {
      if (!parseAuthorized(m.payload)) return ErrProtocol();
      std::call_once(authOnce, [this] { authorized.cancel(); });
      return {};
    }
    case ctrlType::cGoAway:
      goAway(*this, m);
      return {};
    case ctrlType::cOpenOK:
    case ctrlType::cOpenErr: {
      streamRef st;
      {
        std::lock_guard lock(mu);
        if (auto it = streams.find(m.flow); it != streams.end() && m.flow != 0) st = it->second;
      }
      if (st) return answerOpen(*this, st, m);
      std::shared_ptr<assoc> a;
      {
        std::shared_lock lock(amu);
        if (auto it = assocs.find(m.flow); it != assocs.end()) a = it->second;
      }
      if (a) return answerOpen(*this, a, m);
      return {};
    }
    case ctrlType::cReset:
      resetFlow(m.flow, draxo::Code(crypto::loadBe16(m.payload.data())));
      return {};
    case ctrlType::cFinal: {
      std::lock_guard lock(mu);
      if (!credit) return protocolErrorWith("final count outside credit mode");
      return onFinal(m.flow, crypto::loadBe64(m.payload.data()));
    }
    case ctrlType::cCapabilities:
    case ctrlType::cSession:
    case ctrlType::cOpenTCP:
    case ctrlType::cOpenUDP:
      break;
  }
  return protocolErrorWith("control message " + std::to_string(static_cast<int>(m.t)) + " is not for the client");
}

asio::awaitable<void> Session::ctrlLoop(std::shared_ptr<Session> s) {
  // Headers and payloads are small: one read of the stream serves several of them.
  std::shared_ptr<runtime::Conn> in = runtime::withReadBuffer(s->ctrl, ctrlReadBuffer);
  for (;;) {
    runtime::Result<ctrlMsg> m = co_await readCtrl(*in);
    if (!m) {
      if (!s->Done().isDone()) s->fail(ErrProtocol());
      co_return;
    }
    if (runtime::Error err = s->clientCtrl(*m)) {
      s->logf("draxo2: control violation: " + err.message());
      s->fail(err);
      co_return;
    }
  }
}

}  // namespace korvel::core::draxo2
