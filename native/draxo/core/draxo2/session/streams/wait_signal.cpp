#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

asio::awaitable<runtime::Error> waitSignal(runtime::Runtime& rt, runtime::WakeSignal ch, std::optional<signalMark> extra,
                                           runtime::CancelToken done, time::MonoTime deadline) {
  const bool timed = deadline != time::MonoTime{};
  if (timed && rt.now() >= deadline) co_return runtime::deadlineError();
  runtime::Select sel;
  auto& ended = sel.done(done);
  auto& woken = sel.wake(ch);
  if (extra) sel.change(extra->signal, extra->seen);
  auto* timer = timed ? &sel.at(rt, deadline) : nullptr;
  co_await sel.wait();
  if (woken.fired()) co_return runtime::Error{};
  if (ended.fired()) co_return runtime::closedError();
  if (timer && timer->fired()) co_return runtime::deadlineError();
  co_return runtime::Error{};  // the extra signal
}

}  // namespace korvel::core::draxo2
