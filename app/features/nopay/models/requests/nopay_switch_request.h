#pragma once

// NopaySwitchRequest: the body of POST /nopay/switch. Exit switches carry cid or exit_rank
// (and the tunnel key after a key rotation), local-direct and IPv6 switches their boolean,
// route switches pair with entry_cid and exit_rank; every optional member is left out when
// not given.

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopaySwitchRequest {
  std::string requestId;
  NopaySwitchKind kind = NopaySwitchKind::exit;
  NopaySwitchReason reason = NopaySwitchReason::user;
  std::optional<std::string> cid;
  std::optional<std::int64_t> exitRank;
  std::optional<std::string> entryCid;
  std::optional<bool> localDirect;
  std::optional<bool> ipv6;
  std::optional<bool> pair;
  std::optional<std::string> keyId;
  std::optional<std::string> publicKey;

  json::Json toJson() const;
};

}  // namespace korvel::app
