/*
 * Decides which promo offers a purchase screen lists for a term and what each offer's button says.
 * Offers stay raw JSON throughout: promoOfferCode extracts the code as written, and
 * normalPromoCode gives the form in which codes are compared. visiblePromoOffers filters first and
 * then may append the automatic code, which callers can prepare with annualAutoPromoCode.
 * promoOfferLabel works on a listed offer, including an appended one that has no name.
 */
#include "app/services/checkout/promo/promo_term_rule.h"

#include <optional>

#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr std::string_view kIntroPrefix = "START";
constexpr std::string_view kWelcomeCode = "START20";
constexpr const char* kWelcomeKey = "promo_campaign_welcome";
// " · " and the minus sign.
constexpr std::string_view kDot = " \xC2\xB7 ";
constexpr std::string_view kMinus = "\xE2\x88\x92";

// The offer's "percent" as written when it is a number above 0.
std::optional<std::string> percentText(const json::Json& offer) {
  const json::Json* percent = json::presentMember(offer, "percent");
  // Written as !(x > 0) so that NaN is rejected along with zero and negative numbers. A percent
  // given as a string counts as none.
  if (percent == nullptr || !percent->is_number() || !(percent->get<double>() > 0)) return std::nullopt;
  return json::valueText(*percent);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<json::Json> visiblePromoOffers(const std::vector<json::Json>& offers, int termMonths,
                                           std::string_view automaticCode) {
  const bool annual = termMonths == kAnnualPromoTermMonths;
  std::vector<json::Json> shown;
  for (const json::Json& offer : offers) {
    // The same condition as promoHiddenForTerm; the two have to change together.
    if (annual && normalPromoCode(promoOfferCode(offer)).starts_with(kIntroPrefix)) continue;
    shown.push_back(offer);
  }
  const std::string automatic = normalPromoCode(automaticCode);
  if (automatic.empty()) return shown;
  if (!annual && isAnnualOnlyAutoPromoCode(automatic)) return shown;
  // Compared in normal form, so an offer " year25 " already stands for YEAR25 and no second entry
  // is added.
  for (const json::Json& offer : shown) {
    if (normalPromoCode(promoOfferCode(offer)) == automatic) return shown;
  }
  json::Json added = json::Json{{"code", automatic}};
  // Counts digits from the end, two at most, which keeps std::stoi within range: YEAR25 gives 25,
  // SAVE5 gives 5, and a code without final digits gets no percent.
  std::size_t digits = 0;
  while (digits < 2 && digits < automatic.size() && isDigit(automatic[automatic.size() - 1 - digits])) ++digits;
  if (digits > 0) added["percent"] = std::stoi(automatic.substr(automatic.size() - digits));
  shown.push_back(std::move(added));
  return shown;
}

std::string promoOfferLabel(const json::Json& offer) {
  const std::string code = promoOfferCode(offer);
  const std::string trimmed(text::trim(code));
  const std::optional<std::string> percent = percentText(offer);
  if (normalPromoCode(code) == kWelcomeCode) {
    const std::string welcome(text::trim(MyAPI::tr(kWelcomeKey)));
    // An empty text or the key itself counts as untranslated; the welcome code is then labelled by
    // the general rules below.
    if (!welcome.empty() && welcome != kWelcomeKey) {
      std::string label = welcome + std::string(kDot) + trimmed;
      if (percent) label += std::string(kDot) + std::string(kMinus) + *percent + "%";
      return label;
    }
  }
  std::string name;
  if (const json::Json* value = json::presentMember(offer, "name")) {
    name = std::string(text::trim(value->is_string() ? value->get<std::string>() : json::valueText(*value)));
  }
  // A name that only repeats the code in another case is skipped, so the label can show the
  // percent instead. With a real name the percent is left out.
  if (!name.empty() && text::asciiUpper(name) != text::asciiUpper(code)) return name + std::string(kDot) + code;
  if (percent) return code + std::string(kDot) + std::string(kMinus) + *percent + "%";
  return code;
}

std::string normalPromoCode(std::string_view code) { return text::asciiUpper(text::trim(code)); }

std::string promoOfferCode(const json::Json& offer) {
  const json::Json* code = json::presentMember(offer, "code");
  if (code == nullptr) return "";
  return code->is_string() ? code->get<std::string>() : json::valueText(*code);
}

bool isAnnualOnlyAutoPromoCode(std::string_view code) {
  const std::string normal = normalPromoCode(code);
  return normal == "YEAR25" || normal == "RENEW25";
}

std::string annualAutoPromoCode(std::string_view code, bool enabled) {
  if (!enabled) return "";
  std::string normal = normalPromoCode(code);
  // Tested after normalising, so " none " switches the automatic code off as well.
  if (normal.empty() || normal == "NONE") return "";
  return normal;
}

bool promoHiddenForTerm(std::string_view code, int termMonths) {
  return termMonths == kAnnualPromoTermMonths && normalPromoCode(code).starts_with(kIntroPrefix);
}

}  // namespace korvel::app
