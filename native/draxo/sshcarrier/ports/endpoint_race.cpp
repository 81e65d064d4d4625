#include "native/draxo/sshcarrier/ports/endpoint_race.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include <utility>

namespace korvel::core::ports {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;

struct epResult {
  int index = 0;
  CarrierSessions sessions;
  Error err;
};

asio::awaitable<void> endpointAttempt(EndpointDialFunc dial, CancelToken race, int index,
                                      runtime::Chan<epResult> results) {
  auto dialling = dial(race, index);
  Result<CarrierSessions> got = co_await std::move(dialling);
  epResult result{index, {}, {}};
  if (got) {
    result.sessions = std::move(*got);
  } else {
    result.err = got.error();
  }
  (void)results.trySend(std::move(result));
}

asio::awaitable<void> closeLateSessions(runtime::Chan<epResult> results, int outstanding) {
  for (; outstanding > 0; --outstanding) {
    auto got = co_await results.recv();
    if (!got) co_return;
    closeCarrierSessions(got->sessions);
  }
}

}  // namespace

void closeCarrierSessions(const CarrierSessions& sessions) {
  for (const auto& session : sessions) {
    if (session) session->Close();
  }
}

asio::awaitable<Result<CarrierSessions>> raceCarrierEndpoints(runtime::Runtime& rt, CancelToken ctx, int count,
                                                              time::Duration stagger, EndpointDialFunc dial,
                                                              std::function<void(int)> onWin) {
  if (count < 2) {
    auto only = dial(ctx, 0);
    co_return co_await std::move(only);
  }
  auto race = ctx.withCancel();
  runtime::Chan<epResult> results(static_cast<std::size_t>(count));
  int launched = 0;
  int inFlight = 0;
  auto launch = [&] {
    ++inFlight;
    rt.spawn(endpointAttempt(dial, race.token, launched++, results));
  };
  runtime::Timer timer(rt);
  launch();
  timer.reset(stagger);

  Error terminalErr, firstErr;
  while (inFlight > 0 || launched < count) {
    runtime::Select select;
    auto& ended = select.done(ctx);
    auto& got = select.recv(results);
    auto& tick = select.timer(timer);
    co_await select.wait();
    if (ended.fired()) {
      race.cancel();
      rt.spawn(closeLateSessions(results, inFlight));
      co_return ctx.err();
    }
    if (tick.fired()) {
      if (launched < count && !ctx.isDone()) {
        launch();
        if (launched < count) timer.reset(stagger);
      }
      continue;
    }
    if (!got.value) break;
    epResult result = std::move(*got.value);
    --inFlight;
    if (!result.err && !result.sessions.empty()) {
      race.cancel();
      timer.stop();
      if (onWin) onWin(result.index);
      rt.spawn(closeLateSessions(results, inFlight));
      co_return std::move(result.sessions);
    }
    if (result.err) {
      if (!terminalErr && isTerminalCarrierError(result.err)) terminalErr = result.err;
      if (!firstErr) firstErr = result.err;
    }
    if (inFlight == 0 && launched < count && !ctx.isDone()) {
      launch();
      timer.reset(stagger);
    }
  }
  timer.stop();
  race.cancel();
  if (terminalErr) co_return terminalErr;
  if (firstErr) co_return firstErr;
  if (ctx.err()) co_return ctx.err();
  co_return Error::make(runtime::ErrorKind::other, "no endpoint opened a carrier");
}

}  // namespace korvel::core::ports
