#include "native/draxo/core/draxo2/session/flows/ctrl_write.h"

#include <cstddef>
#include <mutex>
#include <span>
#include <utility>

#include "lib/crypto/big_endian.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {
namespace {

asio::awaitable<runtime::Error> sendCtrlTask(std::shared_ptr<Session> s, ctrlMsg m) {
  runtime::CancelToken never;
  if (runtime::Error err = co_await takeCtrlTurn(s, never)) co_return err;
  runtime::Error err = co_await writeCtrlHeld(s, std::move(m));
  releaseCtrlTurn(*s);
  co_return err;
}

}  // namespace

runtime::Error sessionEnd(const Session& s) {
  runtime::Error err = s.Err();
  return err ? err : runtime::closedError();
}

asio::awaitable<runtime::Error> awaitAuthorized(std::shared_ptr<Session> s, runtime::CancelToken ctx) {
  if (s->authorized.token.isDone()) co_return runtime::Error{};
  runtime::Select sel;
  auto& gaveUp = sel.done(ctx);
  auto& ended = sel.done(s->Done());
  sel.done(s->authorized.token);
  co_await sel.wait();
  if (gaveUp.fired()) co_return ctx.err();
  if (ended.fired()) co_return sessionEnd(*s);
  co_return runtime::Error{};
}

asio::awaitable<runtime::Error> takeCtrlTurn(std::shared_ptr<Session> s, runtime::CancelToken ctx) {
  for (;;) {
    bool taken = false;
    {
      std::lock_guard lock(s->ctrlMu);
      if (!s->ctrlBusy) {
        s->ctrlBusy = true;
        taken = true;
      }
    }
    if (taken) co_return runtime::Error{};
    runtime::Select sel;
    auto& ended = sel.done(s->Done());
    auto& gaveUp = sel.done(ctx);
    sel.wake(s->ctrlTurn);
    co_await sel.wait();
    if (ended.fired()) co_return sessionEnd(*s);
    if (gaveUp.fired()) co_return ctx.err();
  }
}

void releaseCtrlTurn(Session& s) {
  {
    std::lock_guard lock(s.ctrlMu);
    s.ctrlBusy = false;
  }
  s.ctrlTurn.post();
}

asio::awaitable<runtime::Error> writeCtrlHeld(std::shared_ptr<Session> s, ctrlMsg m) {
  crypto::Bytes buf;
  buf.reserve(ctrlHeader + m.payload.size());
  appendCtrl(buf, m);
  runtime::IoResult wrote = co_await s->ctrl->Write(std::as_bytes(std::span(buf)));
  co_return wrote.error;
}

ctrlMsg codeCtrl(ctrlType t, std::uint32_t flow, draxo::Code code) {
  ctrlMsg m{t, flow, crypto::Bytes(2)};
  crypto::storeBe16(m.payload.data(), code.value());
  return m;
}

ctrlMsg jsonCtrl(ctrlType t, std::string_view json) { return ctrlMsg{t, 0, crypto::Bytes(json.begin(), json.end())}; }

asio::awaitable<runtime::Error> Session::sendCtrl(ctrlMsg m) { return sendCtrlTask(shared_from_this(), std::move(m)); }

}  // namespace korvel::core::draxo2
