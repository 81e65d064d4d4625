#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"
#include "lib/ssh/algorithms.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// SSH_MSG_EXT_INFO (RFC 8308): extension names with opaque values.
struct ExtInfo {
  std::vector<std::pair<std::string, Bytes>> extensions;

  // The "server-sig-algs" name-list, when present and well formed.
  std::optional<std::vector<std::string>> serverSigAlgs() const;

  Bytes encode() const;
  // Errors: SSH malformedMessage.
  static runtime::Result<ExtInfo> parse(ByteView payload);
};

// What a server of this transport announces after its first NEWKEYS: the signature
// algorithms it verifies in user authentication.
Bytes serverExtInfo(const std::vector<std::string>& serverSigAlgs = supportedAlgorithms().hostKey);

}  // namespace korvel::ssh
