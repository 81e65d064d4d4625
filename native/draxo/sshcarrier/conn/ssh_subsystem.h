#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/channel.h"
#include "lib/ssh/client.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace korvel::core::draxo {

// The SSH subsystem a protocol 1 carrier runs.
inline constexpr const char* kDraxoSubsystem = "korvel-draxo";

// A "session" channel running the "korvel-draxo" subsystem. The node's requests on the
// channel are drained (the SSH client answers those that want a reply with a refusal) and
// its standard-error stream is read and dropped by the channel itself. Errors: the SSH
// client's for a refused channel; "SSH DRAXO subsystem unavailable" when the request fails
// or is refused (also when the token ends first; the cause stays in the error tree).
asio::awaitable<runtime::Result<std::shared_ptr<ssh::Channel>>> openSubsystem(runtime::Runtime& rt,
                                                                              std::shared_ptr<ssh::Client> client,
                                                                              runtime::CancelToken token);

}  // namespace korvel::core::draxo
