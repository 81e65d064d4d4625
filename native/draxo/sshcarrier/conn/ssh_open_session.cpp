#include "native/draxo/sshcarrier/conn/ssh_open_session.h"

#include "lib/runtime/timer.h"
#include "native/draxo/sshcarrier/conn/ssh_subsystem.h"
#include "native/draxo/sshcarrier/conn/ssh_timing.h"

namespace korvel::core::draxo {

asio::awaitable<runtime::Result<std::any>> openSession(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                       std::shared_ptr<sharedClient> shared, AnySessionMaker maker,
                                                       bool retry) {
  auto opening = openSubsystem(rt, shared->client(), ctx);
  auto channel = co_await std::move(opening);
  for (int attempt = 1; !channel && retry && attempt <= sshChannelRetries; ++attempt) {
    auto waiting = runtime::sleepFor(rt, sshChannelRetryStep * attempt, ctx);
    if (runtime::Error err = co_await std::move(waiting)) co_return err;
    auto again = openSubsystem(rt, shared->client(), ctx);
    channel = co_await std::move(again);
  }
  if (!channel) co_return channel.error();
  shared->hold();
  auto carrier = std::make_shared<sshCarrier>(rt, std::move(*channel), shared);
  auto making = maker.make(ctx, carrier);
  runtime::Result<std::any> session = co_await std::move(making);
  if (!session) {
    carrier->close();
    co_return session.error();
  }
  co_return session;
}

asio::awaitable<void> openLateSessions(runtime::Runtime& rt, runtime::CancelToken ctx,
                                       std::shared_ptr<sharedClient> shared, AnySessionMaker maker, int count,
                                       SSHMoreFunc more) {
  for (int i = 0; i < count && !ctx.isDone(); ++i) {
    auto opening = openSession(rt, ctx, shared, maker, true);
    runtime::Result<std::any> session = co_await std::move(opening);
    if (!session) co_return;
    more(std::move(*session));
  }
}

}  // namespace korvel::core::draxo
