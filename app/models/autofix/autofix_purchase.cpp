#include "app/models/autofix/autofix_purchase.h"

#include <algorithm>

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"

namespace korvel::app {

std::optional<AutofixPurchase> AutofixPurchase::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto text = [&value](const char* key) { return AutofixJson::_str(json::presentMember(value, key)); };
  AutofixPurchase purchase{.packageId = text("package_id")};
  if (purchase.packageId.empty()) return std::nullopt;
  purchase.price = text("price");
  purchase.currency = text::asciiUpper(text("currency"));
  if (std::string period = text("period"); !period.empty()) purchase.period = std::move(period);
  purchase.term = AutofixJson::_int(json::presentMember(value, "term")).value_or(1);
  return purchase;
}

std::optional<double> AutofixPurchase::amount() const {
  std::string decimal = price;
  std::replace(decimal.begin(), decimal.end(), ',', '.');
  return text::realNumber(decimal);
}

}  // namespace korvel::app
