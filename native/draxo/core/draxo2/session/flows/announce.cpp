#include <memory>
#include <utility>

#include "native/draxo/core/draxo2/control/capabilities.h"
#include "native/draxo/core/draxo2/control/session_info.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/flows/ctrl_write.h"

namespace korvel::core::draxo2 {
namespace {

asio::awaitable<runtime::Error> announce(std::shared_ptr<Session> s, runtime::CancelToken ctx, int carriers) {
  // The session record carries a 64-bit revision and the limits a 32-bit one: one that
  // does not fit, or names another revision, is refused here rather than cut short.
  if (runtime::Error err = checkRoutingRevision(s->cfg.Session, s->lim.RoutingRevision)) co_return err;

  Capabilities caps;
  caps.Features = s->lim.Features;
  caps.MaxChunk = static_cast<std::uint32_t>(s->lim.MaxChunk);
  caps.MaxDatagram = static_cast<std::uint32_t>(s->lim.MaxDatagram);
  caps.Carriers = carriers > 0 ? static_cast<std::uint32_t>(carriers) : 0;
  ctrlMsg capsMsg = jsonCtrl(ctrlType::cCapabilities, caps.marshalJSON());
  if (runtime::Error err = co_await s->sendCtrl(std::move(capsMsg))) co_return err;
  ctrlMsg sessionMsg = jsonCtrl(ctrlType::cSession, s->cfg.Session.marshalJSON());
  if (runtime::Error err = co_await s->sendCtrl(std::move(sessionMsg))) co_return err;

  auto waiting = awaitAuthorized(s, std::move(ctx));
  co_return co_await std::move(waiting);
}

}  // namespace

asio::awaitable<runtime::Error> Session::start(runtime::CancelToken ctx, int carriers) {
  return announce(shared_from_this(), std::move(ctx), carriers);
}

}  // namespace korvel::core::draxo2
