#pragma once

// The JSON texts the runner hands the tunnel core beside the start itself, byte for byte as
// the core reads them:
//
//   BuildAppRoutesJson(connectArgs)                 -> {"app.a":"tunnel","app.b":"direct"}
//   BuildBlockNoticeConfigurationJson(args)         -> {"schema_version":1,"enabled":true,
//                                                       "owner_epoch":"...",...,"permission":"..."}
//   BuildBlockNoticeRequestJson(args, configuration) -> {"draxo_request":"...","owner_epoch":"...",
//                                                       "command_nonce":"...","auth_binding":"..."}
//
// Every text value is written with json::JsonQuote; members come in the fixed order shown,
// without spaces, whatever order the app's maps use. The inputs are the decoded channel
// maps; each value read from them is bounded below, so no text grows past its limits.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::runner {

// The answer to every block-notice request the core does not serve (81 bytes).
inline constexpr std::string_view kBlockNoticeUnsupportedReply =
    R"({"schema_version":1,"supported":false,"events":[],"native_notice_producer":false})";

// The per-application route table.
inline constexpr std::size_t kMaxAppRouteKeyBytes = 1024;
inline constexpr std::size_t kMaxAppRouteValueBytes = 64;
inline constexpr std::size_t kMaxAppRoutes = 512;
// The most of a route table the core reads; it refuses a longer table as a whole.
inline constexpr std::size_t kMaxAppRoutesJsonBytes = 65536;
// Each text member of a notice configuration.
inline constexpr std::size_t kMaxNoticeConfigurationTextBytes = 1024;

// The route table for the core from the map under "app_routes" of the connect arguments:
// its text pairs in ascending byte order of their keys, skipping a pair whose key or value
// is not text, whose key is empty or over 1024 bytes, or whose value is over 64 bytes (an
// empty value is kept); only the first 512 pairs kept are written, and only as many of them
// as fit in 65536 bytes of text, so that the core never refuses the whole table for its
// length. "{}" without a map there.
std::string BuildAppRoutesJson(const toolkit::channels::EncodableMap& arguments);

// The canonical notice configuration from the map under "block_notice_configuration", or,
// when that key is absent, under "configuration": schema_version an integer equal to 1,
// enabled a bool, and owner_epoch, auth_binding, payload_sha256, command_nonce, service_id,
// title, body, action_title and permission each text of at most 1024 bytes (other keys are
// ignored). Empty when the configuration is absent or fails any check.
std::string BuildBlockNoticeConfigurationJson(const toolkit::channels::EncodableMap& arguments);

// One block-notice request for the core from the blockNotice arguments: draxo_request,
// owner_epoch, command_nonce and auth_binding (absent or non-text members are empty texts),
// then, when `configuration` is not empty, the member "configuration" holding that
// canonical configuration as an object.
std::string BuildBlockNoticeRequestJson(const toolkit::channels::EncodableMap& arguments,
                                        std::string_view configuration);

}  // namespace korvel::runner
