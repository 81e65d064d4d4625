#pragma once

// blockedOsCompanyPayload: whether a split profile's payload belongs to a company device: a
// UTF-8 JSON object whose "device_id" is "c0b0c0b0" followed by 24 hexadecimal digits.
// Anything else, including bytes that are not such JSON, is not a company payload.
//
//   if (blockedOsCompanyPayload(payloadBytes)) start->markCompany();

#include <string_view>

namespace korvel::app {

bool blockedOsCompanyPayload(std::string_view payloadBytes);

}  // namespace korvel::app
