#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/conn/ssh_session_maker.h"
#include "native/draxo/sshcarrier/conn/ssh_shared_client.h"

#include <asio/awaitable.hpp>

#include <any>
#include <functional>
#include <memory>

namespace korvel::core::draxo {

using SSHMoreFunc = std::function<void(std::any)>;

// One new session on the shared connection: a "korvel-draxo" channel (with `retry`, up to
// three more tries after 400, 800 and 1200 ms; the lifetime's end stops the waits), a
// carrier holding the connection, and the maker's session over it. A session that fails
// closes its carrier.
asio::awaitable<runtime::Result<std::any>> openSession(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                       std::shared_ptr<sharedClient> shared, AnySessionMaker maker,
                                                       bool retry);

// Opens `count` further sessions one at a time with retry while the lifetime lasts,
// handing each to `more`; stops at the first failure.
asio::awaitable<void> openLateSessions(runtime::Runtime& rt, runtime::CancelToken ctx,
                                       std::shared_ptr<sharedClient> shared, AnySessionMaker maker, int count,
                                       SSHMoreFunc more);

}  // namespace korvel::core::draxo
