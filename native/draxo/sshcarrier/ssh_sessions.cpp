/*
 * Turns SSH carriers into sessions by giving the generic channel dials a maker built from the
 * session options. The maker's make reaches NewClient through makeClient, and its close ends a
 * session that the dial cannot hand over. When sessions should resume, withResume yields a second
 * maker bound to the resume group.
 */
#include "native/draxo/sshcarrier/ssh_sessions.h"

#include "native/draxo/sshcarrier/dial/resume_ssh.h"

#include <utility>

#include "native/draxo/sshcarrier/dial/ssh_dial.h"

namespace korvel::core::draxo {
namespace {

asio::awaitable<runtime::Result<SessionPtr>> makeClient(runtime::Runtime& rt, Options o, runtime::CancelToken ctx,
                                                        std::shared_ptr<sshCarrier> carrier) {
  auto making = NewClient(rt, std::move(ctx), std::move(carrier), std::move(o));
  co_return co_await std::move(making);
}

}  // namespace

asio::awaitable<runtime::Result<SessionPtr>> NewClient(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                       std::shared_ptr<sshCarrier> carrier, Options o) {
  std::shared_ptr<runtime::Conn> conn = carrier;
  auto making = newSession(rt, std::move(ctx), std::move(conn), std::move(o));
  runtime::Result<SessionPtr> made = co_await std::move(making);
  // The carrier is told that a session runs on it only after the session was made. It was copied,
  // not moved, into conn so that it can still be called here.
  if (made) carrier->sessionRunning();
  co_return made;
}

SessionMaker<SessionPtr> clientSessionMaker(runtime::Runtime& rt, Options o) {
  SessionMaker<SessionPtr> maker;
  // The options are copied into the lambda, so one maker can serve several channels; the runtime
  // is held by reference and must outlive the maker.
  maker.make = [&rt, o](runtime::CancelToken ctx, std::shared_ptr<sshCarrier> carrier) {
    return makeClient(rt, o, std::move(ctx), std::move(carrier));
  };
  maker.close = [](SessionPtr& session) {
    if (session) session->Close();
  };
  // Sessions that are to survive the loss of their channel re-dial through the resume
  // group of their SSH connection.
  if (o.Resume && !o.resumeDial) {
    maker.withResume = [&rt, o](std::shared_ptr<resumeSSHGroup> group) {
      Options resumed = o;
      // With resumeDial set, the maker returned here gets no withResume of its own, which ends the
      // nesting after one step.
      resumed.resumeDial = resumeDialOf(std::move(group));
      return clientSessionMaker(rt, std::move(resumed));
    };
  }
  return maker;
}

asio::awaitable<runtime::Result<std::vector<SessionPtr>>> DialSSHChannels(runtime::Runtime& rt,
                                                                          runtime::CancelToken ctx, SSHConfig cfg,
                                                                          Options o, int channels) {
  // The explicit template argument selects the generic dial, not this function again.
  auto dialing = DialSSHChannels<SessionPtr>(rt, std::move(ctx), std::move(cfg),
                                             clientSessionMaker(rt, std::move(o)), channels);
  co_return co_await std::move(dialing);
}

asio::awaitable<runtime::Result<std::vector<SessionPtr>>> DialSSHChannelsEarly(
    runtime::Runtime& rt, runtime::CancelToken ctx, SSHConfig cfg, Options o, int channels,
    std::function<void(SessionPtr)> more) {
  auto dialing = DialSSHChannelsEarly<SessionPtr>(rt, std::move(ctx), std::move(cfg),
                                                  clientSessionMaker(rt, std::move(o)), channels, std::move(more));
  co_return co_await std::move(dialing);
}

}  // namespace korvel::core::draxo
