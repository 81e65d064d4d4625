/*
 * Turns a refusal body into one text key, by an exact table lookup first and, when that finds
 * nothing, by a chain of comparisons on the failure code and its reason. It keeps no state but the
 * constant table, and a body that matches nothing still gets the generic key.
 */
#include "app/services/checkout/orders/entry_refusal.h"

#include <map>
#include <string_view>

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"

namespace korvel::app {

std::string entryOrderRefusalKey(const json::Json& body) {
  if (!body.is_object()) return "pe_err_generic";
  static const std::map<std::string, std::string, std::less<>> kRefusals = {
      {"entry_open_order", "pe_err_open_order"},         {"entry_paid_pending", "pe_err_paid_pending"},
      {"entry_payment_started", "pe_err_payment_started"}, {"entry_exists", "pe_err_exists"},
      {"entry_products_off", "pe_err_products_off"},     {"entry_bad_exit_or_plan", "pe_err_bad_plan"},
  };
  const std::string refusal = json::trimmedScalarText(body, "refusal_code");
  if (!refusal.empty()) {
    // An unlisted refusal code does not end the search: {"refusal_code": "x", "error_code":
    // "entry_exists"} goes on to the chain and gives "pe_err_exists".
    if (auto it = kRefusals.find(refusal); it != kRefusals.end()) return it->second;
  }
  std::string code = json::trimmedScalarText(body, "error_code");
  if (code.empty()) code = json::trimmedScalarText(body, "code");
  const std::string reason = json::trimmedScalarText(body, "reason");
  if (code == "entry_open_order" || (code == "entry_exists" && reason == "open_order")) return "pe_err_open_order";
  if (code == "entry_paid_pending" || (code == "entry_exists" && reason == "paid_pending")) return "pe_err_paid_pending";
  if (code == "entry_payment_started" || (code == "entry_exists" && reason == "payment_started")) {
    return "pe_err_payment_started";
  }
  // Has to stay below the three tests that pair "entry_exists" with a reason. Placed above them,
  // it would take every such body and their own texts would be lost.
  if (code == "entry_exists") return "pe_err_exists";
  if (code == "entry_products_off" || code == "pair_entry_disabled") return "pe_err_products_off";
  if (code == "entry_bad_exit_or_plan" || code == "entry_for_exit_invalid" || code == "entry_pricing_mismatch") {
    return "pe_err_bad_plan";
  }
  return "pe_err_generic";
}

}  // namespace korvel::app
