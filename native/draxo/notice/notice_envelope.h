#pragma once

// What a block notice reads of a signed profile envelope: the SHA-256 of the decoded
// payload, which names the exact profile started, and the envelope's routing plan, which a
// restart must keep for the notice to survive it.
//
//   auto read = noticeEnvelope(envelopeText);
//   if (read && read->payloadHash == config.Payload) ...

#include <optional>
#include <string>
#include <string_view>

namespace korvel::core::notice {

struct NoticeEnvelope {
  std::string payloadHash;  // 64 lower-case hex digits
  std::string routing;      // the "routing" member in compact JSON; empty when absent
};

// Nullopt unless the envelope (at most the size a profile envelope may have) is a JSON
// object whose "payload" is standard base64 of at least one byte.
std::optional<NoticeEnvelope> noticeEnvelope(std::string_view envelope);

}  // namespace korvel::core::notice
