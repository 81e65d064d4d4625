#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace korvel::core::draxo {

struct SSHAddressDial {
  std::shared_ptr<runtime::Conn> conn;
  // The address that won, and the other one (empty when there was only one).
  std::string address;
  std::string other;
  runtime::Error err;
};

// Dials a node's primary and alternate (IPv6) addresses. With one address (or two equal
// ones) it is dialled alone. Otherwise the alternate goes first and the primary follows
// after a 250 ms head start, or at once when the alternate fails; the first connection
// wins and a losing connection is always closed. Failures are reported unless `parent`
// has ended. With a lifetime token in `observe`, losing dials are watched for up to 10 s
// more (until that token ends) and their failures reported.
asio::awaitable<SSHAddressDial> dialSSHAddresses(runtime::Runtime& rt, runtime::CancelToken parent, SSHDialFunc dial,
                                                 std::string primary, std::string alternate,
                                                 SSHAddressResultFunc report,
                                                 std::optional<runtime::CancelToken> observe);

}  // namespace korvel::core::draxo
