/*
 * Takes the payload object out of an envelope, and the endpoint port out of a payload, without
 * checking key id, schema or signature. The text form parses the outer object and hands it to the
 * object form, which limits the base64 text, decodes it, limits the bytes and parses them. A
 * failed step gives none, and a result says nothing about who signed it.
 */
#include "app/services/draxo/envelope/draxo_envelope_payload.h"

#include <cstdint>

#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "lib/crypto/base64.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// The longest standard base64 text (with its '=' fill) of kMaxDraxoPayloadBytes bytes.
constexpr std::size_t kMaxPayloadChars = (kMaxDraxoPayloadBytes + 2) / 3 * 4;

std::optional<json::Json> objectOf(std::string_view text, std::size_t maxBytes) {
  std::optional<json::Json> read = json::readBounded(text, maxBytes);
  if (!read || !read->is_object()) return std::nullopt;
  return read;
}

}  // namespace

std::optional<json::Json> draxoEnvelopePayload(std::string_view envelope) {
  const std::optional<json::Json> outer = objectOf(envelope, kMaxDraxoEnvelopeChars);
  if (!outer) return std::nullopt;
  return draxoEnvelopePayloadOf(*outer);
}

std::optional<json::Json> draxoEnvelopePayloadOf(const json::Json& envelope) {
  const std::optional<std::string> encoded = json::textMember(envelope, "payload");
  if (!encoded || encoded->empty() || encoded->size() > kMaxPayloadChars) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(*encoded);
  // Text of the longest allowed length can decode to 32769 bytes, so the decoded size needs its
  // own test.
  if (!bytes || bytes->size() > kMaxDraxoPayloadBytes) return std::nullopt;
  // The strict reader refuses text that is not UTF-8.
  return objectOf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                  kMaxDraxoPayloadBytes);
}

std::optional<int> draxoEndpointPort(const json::Json& payload) {
  const json::Json* endpoint = json::objectMember(payload, "endpoint");
  if (endpoint == nullptr) return std::nullopt;
  const json::Json* port = json::presentMember(*endpoint, "port");
  if (port == nullptr || !port->is_number_integer()) return std::nullopt;
  // Signed and unsigned integers are stored apart. Each branch tests the range before narrowing,
  // since 4294967739 cut to 32 bits would pass for port 443.
  if (port->is_number_unsigned()) {
    const std::uint64_t value = port->get<std::uint64_t>();
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<int>(value);
  }
  const std::int64_t value = port->get<std::int64_t>();
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace korvel::app
