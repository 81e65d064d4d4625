#include "native/draxo/notice/notice_envelope.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "native/draxo/core/profile/profile.h"

namespace korvel::core::notice {

std::optional<NoticeEnvelope> noticeEnvelope(std::string_view envelope) {
  if (envelope.size() > draxo::kMaxEnvelopeBytes) return std::nullopt;
  auto document = json::parseStrict(envelope);
  if (!document || !document->is_object()) return std::nullopt;
  const auto payload = document->find("payload");
  if (payload == document->end() || !payload->is_string()) return std::nullopt;
  const auto bytes = crypto::base64Decode(payload->get_ref<const std::string&>(), crypto::Base64Alphabet::Standard);
  if (!bytes || bytes->empty()) return std::nullopt;

  NoticeEnvelope read;
  read.payloadHash = crypto::sha256Hex(*bytes);
  const auto routing = document->find("routing");
  if (routing != document->end()) {
    // Compared byte for byte across restarts; the compact form of the value carries
    // exactly what the envelope's signer put there.
    auto text = json::writeCompact(*routing, json::Utf8Policy::RefuseInvalid);
    if (!text) return std::nullopt;
    read.routing = std::move(text).value();
  }
  return read;
}

}  // namespace korvel::core::notice
