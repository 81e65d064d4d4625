#include "app/features/nopay/engine/sink/nopay_event_sink.h"

#include <utility>

namespace korvel::app {

void nopayRecordError(const NopayEventSink& sink, std::string_view where, std::string_view code,
                      std::optional<std::string> detail) {
  if (!sink) return;
  json::Json props = json::Json::object();
  props["where"] = std::string(where);
  props["err_code"] = std::string(code);
  if (detail && !detail->empty()) props["error_detail"] = std::move(*detail);
  try {
    sink("nopay_error", std::move(props));
  } catch (...) {
    // The event log never turns a handled failure into a new one.
  }
}

}  // namespace korvel::app
