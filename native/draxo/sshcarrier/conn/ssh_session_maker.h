#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "native/draxo/sshcarrier/conn/ssh_carrier.h"

#include <asio/awaitable.hpp>

#include <any>
#include <functional>
#include <memory>
#include <utility>

namespace korvel::core::draxo {

class resumeSSHGroup;

// What a dial makes of each carrier it opens: the protocol session over it. `make` gets
// the lifetime token and the carrier (and closes nothing on failure: the dial closes the
// carrier); `close` ends a session the dial made but cannot hand over. S is copyable
// (a shared pointer to a session, typically).
template <class S>
struct SessionMaker {
  std::function<asio::awaitable<runtime::Result<S>>(runtime::CancelToken, std::shared_ptr<sshCarrier>)> make;
  std::function<void(S&)> close;
  // Set when the sessions are to survive the loss of their channel: called once per SSH
  // connection with the resume group of that connection, it answers the maker of the
  // connection's sessions.
  std::function<SessionMaker<S>(std::shared_ptr<resumeSSHGroup>)> withResume;
};

// The same with the session's type erased, as the dial's own code handles it.
using AnySessionMaker = SessionMaker<std::any>;

namespace detail {

template <class S>
asio::awaitable<runtime::Result<std::any>> makeAnySession(
    std::function<asio::awaitable<runtime::Result<S>>(runtime::CancelToken, std::shared_ptr<sshCarrier>)> make,
    runtime::CancelToken ctx, std::shared_ptr<sshCarrier> carrier) {
  auto making = make(std::move(ctx), std::move(carrier));
  runtime::Result<S> made = co_await std::move(making);
  if (!made) co_return made.error();
  std::any session(std::move(*made));
  co_return session;
}

}  // namespace detail

template <class S>
AnySessionMaker eraseSessionMaker(SessionMaker<S> maker) {
  AnySessionMaker erased;
  erased.make = [make = std::move(maker.make)](runtime::CancelToken ctx, std::shared_ptr<sshCarrier> carrier) {
    return detail::makeAnySession<S>(make, std::move(ctx), std::move(carrier));
  };
  erased.close = [close = std::move(maker.close)](std::any& session) {
    if (close) close(*std::any_cast<S>(&session));
  };
  if (maker.withResume) {
    erased.withResume = [withResume = std::move(maker.withResume)](std::shared_ptr<resumeSSHGroup> group) {
      return eraseSessionMaker(withResume(std::move(group)));
    };
  }
  return erased;
}

}  // namespace korvel::core::draxo
