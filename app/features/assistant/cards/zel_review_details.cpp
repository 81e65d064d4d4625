/*
 * Turns an action's JSON parameters into labelled text lines and shows them in a column. The
 * static build first gathers key and value pairs in display order, adjusts them for a location
 * change, and only then translates the keys into labels. The widget's build calls it and wraps
 * each line in a text. Values that are missing or of an unexpected type simply give no line.
 */
#include "app/features/assistant/cards/zel_review_details.h"

#include <cstdint>
#include <utility>

#include "app/features/assistant/models/zel_action.h"
#include "app/features/assistant/models/zel_parameters.h"
#include "app/services/checkout/slots/plural_label.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;

namespace {

const json::Json* parameter(const json::Json& parameters, std::string_view name) {
  if (!parameters.is_object()) return nullptr;
  auto it = parameters.find(std::string(name));
  return it == parameters.end() ? nullptr : &*it;
}

// A text or a number in its plain form; none for anything else.
std::optional<std::string> plainValue(const json::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // dump writes the number as JSON does, without quotes or local formatting.
  if (value->is_number()) return value->dump();
  return std::nullopt;
}

// An integer, or a text that is one once trimmed (decimal, an optional sign).
std::optional<std::int64_t> termOf(const json::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (!value->is_string()) return std::nullopt;
  const std::string raw = value->get<std::string>();
  std::string_view digits = text::trim(raw);
  bool negative = false;
  // The sign is taken off by hand so that only the digits reach the unsigned parser: " -12 "
  // becomes 12 with negative set, then -12. A lone sign leaves no digits.
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  std::optional<std::uint64_t> whole = text::wholeNumber(digits);
  // The limit keeps both the cast and the later negation within range. As a result the smallest
  // 64-bit value is refused when given as text.
  if (!whole || *whole > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(*whole);
  return negative ? -magnitude : magnitude;
}

std::optional<std::string> unitOf(const json::Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string period = text::trimmedAsciiLower(value->get<std::string>());
  for (const char* unit : {"day", "week", "month", "year"}) {
    // Singular and plural both give the singular, which is part of a translation key: " Months "
    // becomes "month".
    if (period == unit || period == std::string(unit) + "s") return std::string(unit);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ZelReviewDetails::_duration(const l10n::Localizations& texts,
                                                       const json::Json& parameters) {
  std::optional<std::int64_t> term = termOf(parameter(parameters, "term"));
  std::optional<std::string> unit = unitOf(parameter(parameters, "period"));
  // A duration needs both parts and a positive term. With term "3" and period "months" the label
  // comes from "zel_duration.month" for 3; a term of 0 gives no line.
  if (!term || *term <= 0 || !unit) return std::nullopt;
  return pluralLabel(texts, "zel_duration." + *unit, *term);
}

std::vector<std::string> ZelReviewDetails::build(const l10n::Localizations& texts, const json::Json& parameters,
                                                 const std::string& kind) {
  std::vector<std::string> lines;
  // A protocol switch shows at most this one line, and none for an unknown protocol; its other
  // parameters are not listed.
  if (kind == zel_kind::appSetProtocol) {
    const json::Json* protocol = parameter(parameters, "protocol");
    std::optional<VPNProtocolType> type = protocol == nullptr ? std::nullopt : zelProtocolParameter(*protocol);
    if (type) lines.push_back(texts.tr("zel_field_protocol") + ": " + std::string(displayName(*type)));
    return lines;
  }
  static const std::vector<std::string> routeKeys = {"preset_name", "destination_name", "entry_name", "others_name"};
  static const std::vector<std::string> otherKeys = {"amount",           "currency",     "payment_method", "label",
                                                     "current_location", "destination"};
  std::vector<std::pair<std::string, std::string>> entries;
  // The order of the key list is the order of the lines, whatever the order in the JSON.
  for (const std::string& key : kind == zel_kind::routesConfigure ? routeKeys : otherKeys) {
    const json::Json* value = parameter(parameters, key);
    // Methods are shown by their translated name; one that zelPaymentMethod does not know is left
    // out rather than shown raw.
    if (key == "payment_method") {
      std::optional<std::string> method = value == nullptr ? std::nullopt : zelPaymentMethod(*value);
      if (method) entries.emplace_back(key, texts.tr("zel_payment_method." + *method));
      continue;
    }
    if (std::optional<std::string> shown = plainValue(value)) entries.emplace_back(key, *shown);
  }
  if (std::optional<std::string> duration = _duration(texts, parameters)) entries.emplace_back("duration", *duration);
  if (kind == zel_kind::serviceChangeLocation) {
    const json::Json* amountKind = parameter(parameters, "amount_kind");
    // The amount here is the price of a renewal period, so it must not stand under the plain
    // amount label.
    if (amountKind != nullptr && amountKind->is_string() && amountKind->get<std::string>() == "renewal_period_price") {
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first != "amount") continue;
        // The text is moved out before erase destroys its entry, and the break is needed because
        // erase and emplace_back invalidate the iterator. The renamed entry goes last: amount,
        // currency, duration become currency, duration, renewal_amount.
        std::string amount = std::move(it->second);
        entries.erase(it);
        entries.emplace_back("renewal_amount", std::move(amount));
        break;
      }
      const json::Json* chargeNow = parameter(parameters, "charge_now");
      // Only a numeric zero, 0 or 0.0, adds the line; a text "0", another number or a missing
      // value adds none.
      if (chargeNow != nullptr && chargeNow->is_number() && chargeNow->get<double>() == 0) {
        entries.emplace_back("charge_now", "0");
      }
    }
  }
  // Labels are looked up last, so a renamed entry gets the label of its new key,
  // "zel_field_renewal_amount".
  for (const auto& [key, value] : entries) lines.push_back(texts.tr("zel_field_" + key) + ": " + value);
  return lines;
}

ui::WidgetPtr ZelReviewDetails::build(ui::BuildContext& context) const {
  const l10n::Localizations& texts = ui::Localizations::of(context);
  std::vector<ui::WidgetPtr> children;
  // The returned vector lives until the loop ends and belongs to no one else, so its strings can
  // be moved into the widgets.
  for (std::string& line : build(texts, props.parameters, props.kind)) {
    children.push_back(ui::Text::create({.data = std::move(line), .style = ui::TextStyle{.fontSize = 13}}));
  }
  return ui::Column::create({.key = props.key,
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = std::move(children)});
}

}  // namespace korvel::app
