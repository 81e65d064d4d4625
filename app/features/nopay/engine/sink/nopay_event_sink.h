#pragma once

// NopayEventSink: where the engine's UI events go (event name, properties), and the engine's
// error event written through it.
//
//   nopayRecordError(sink, "start", "offer_unavailable", "no_price");
//   // "nopay_error" {where: "start", err_code: "offer_unavailable", error_detail: "no_price"}

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

using NopayEventSink = std::function<void(std::string name, json::Json props)>;

// Writes "nopay_error" {where, err_code, error_detail when given}; a failing sink is ignored.
void nopayRecordError(const NopayEventSink& sink, std::string_view where, std::string_view code,
                      std::optional<std::string> detail = std::nullopt);

}  // namespace korvel::app
