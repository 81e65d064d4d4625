#pragma once

// The payload of a Draxo envelope (a signed profile, an enrollment's answer, a feature grant)
// read without its signature, for the facts the app takes from it before or besides the
// check: one reader with one limit for every such reader of the app.
//
//   std::optional<json::Json> payload = draxoEnvelopePayload(envelopeText);
//   std::optional<int> port = draxoEndpointPort(*payload);   // "endpoint"."port", 1..65535
//
// The envelope text is at most kMaxDraxoEnvelopeChars, read by the strict reader; its
// "payload" is standard base64 of at most kMaxDraxoPayloadBytes bytes of UTF-8 JSON holding
// an object. Anything else reads as none; nothing throws.

#include <optional>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

// The payload object of an envelope text.
std::optional<json::Json> draxoEnvelopePayload(std::string_view envelope);
// The payload object of an envelope already read (an object whose "payload" is a text).
std::optional<json::Json> draxoEnvelopePayloadOf(const json::Json& envelope);

// The payload's "endpoint"."port" when it is an integer of 1 to 65535.
std::optional<int> draxoEndpointPort(const json::Json& payload);

}  // namespace korvel::app
