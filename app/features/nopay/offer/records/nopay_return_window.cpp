/*
 * Reads and writes the return window and decides whether it can be acted on. Absent members are
 * left out on writing instead of becoming null, while the two flags are written each time.
 */
#include "app/features/nopay/offer/records/nopay_return_window.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/json/nopay_text.h"

namespace korvel::app {

namespace {

// Keeps a missing exit or entry apart from an empty node, which is what NopayRouteNode::fromJson
// would make of a non-object.
std::optional<NopayRouteNode> nodeOf(const json::Json& value, std::string_view key) {
  const json::Json* node = jObject(value, key);
  if (node == nullptr) return std::nullopt;
  return NopayRouteNode::fromJson(*node);
}

}  // namespace

bool NopayReturnWindow::actionable() const {
  if (!open || !exit) return false;
  // An empty cid counts as none, and countryName and rank are not consulted: cid "" with rank 1 is
  // not actionable.
  return (exit->cid && !exit->cid->empty()) || !exit->country.empty() || !exit->cityName.empty() ||
         !exit->label.empty();
}

NopayReturnWindow NopayReturnWindow::fromJson(const json::Json& value) {
  return {.open = jBoolOr(value, "open", false),
          .endedAt = jTime(value, "ended_at"),
          .usedS = jInt(value, "used_s"),
          .mode = modeFromWire(jString(value, "mode")),
          .exit = nodeOf(value, "exit"),
          .entry = nodeOf(value, "entry"),
          .bonusAvailable = jBoolOr(value, "bonus_available", false),
          .closesAt = jTime(value, "closes_at")};
}

json::Json NopayReturnWindow::toJson() const {
  json::Json out = {{"open", open}};
  if (endedAt) out["ended_at"] = nopayTimeString(*endedAt);
  if (usedS) out["used_s"] = *usedS;
  if (mode) out["mode"] = wireName(*mode);
  if (exit) out["exit"] = exit->toJson();
  if (entry) out["entry"] = entry->toJson();
  out["bonus_available"] = bonusAvailable;
  if (closesAt) out["closes_at"] = nopayTimeString(*closesAt);
  return out;
}

}  // namespace korvel::app
