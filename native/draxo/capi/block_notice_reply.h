#pragma once

// The answer to a block-notice request of an owned operation, through the process's block
// notice state.

#include <string>
#include <string_view>

#include "native/draxo/capi/core_state.h"

namespace korvel::core::capi {

// The request (bounded by kMaxNoticeRequestBytes) for the running owned operation `id`,
// answered while the operation stays running. Always a JSON object.
std::string blockNoticeReply(CoreState& state, std::string_view id, std::string_view request);

}  // namespace korvel::core::capi
