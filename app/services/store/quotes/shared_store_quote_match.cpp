/*
 * Compares a store purchase with the backend's quote field by field and ends at the first
 * mismatch. Prices from both sides go through sharedStoreMinorUnits, which shifts the decimal
 * point within a digit string, and times then scales the store's unit price for comparison with
 * the quoted amount. Once an order exists, sharedNativeReservationMatches compares the quote it
 * reserved with the one that was shown.
 */
#include "app/services/store/quotes/shared_store_quote_match.h"

#include <cmath>
#include <regex>

#include "app/services/checkout/pricing_duration.h"
#include "app/services/store/prices/store_price_text.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

// A text of zeros only becomes empty, which the callers below treat as zero.
std::string withoutLeadingZeros(std::string digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// Decimal digits times a small whole number.
std::string times(const std::string& digits, int factor) {
  // Multiplies from the last digit with a carry, so the length is not bound to an integer type.
  // For "499" times 3: 27 writes 7, 29 writes 9, 14 writes 4, and the last carry gives "1497".
  std::string out(digits.size(), '0');
  int carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int value = (digits[i] - '0') * factor + carry;
    out[i] = static_cast<char>('0' + value % 10);
    carry = value / 10;
  }
  while (carry > 0) {
    out.insert(out.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  return withoutLeadingZeros(out);
}

bool termOfSale(int months) { return months == 1 || months == 3 || months == 6 || months == 12; }

}  // namespace

std::optional<std::string> sharedStoreMinorUnits(std::string_view decimal, std::optional<std::int64_t> minorDigits) {
  // The pattern has no sign before the number and needs digits on both sides of a point, so "-1",
  // ".5" and "5." give none.
  static const std::regex plain(R"(^([0-9]+)(?:\.([0-9]+))?(?:[eE]([+-]?[0-9]+))?$)");
  if (!minorDigits || *minorDigits < 0 || *minorDigits > 3) return std::nullopt;
  if (decimal.size() > 50) return std::nullopt;
  const std::string text(decimal);
  std::smatch match;
  if (!std::regex_match(text, match, plain)) return std::nullopt;
  long exponent = 0;
  if (match[3].matched) {
    // Sign and leading zeros aside, an exponent of more than two digits is out of range.
    std::string e = match[3].str();
    const bool negative = e.front() == '-';
    if (e.front() == '+' || e.front() == '-') e.erase(0, 1);
    e = withoutLeadingZeros(e);
    if (e.size() > 2) return std::nullopt;
    // An exponent of zeros only is empty by now. At most two digits remain, so stol cannot
    // overflow.
    exponent = e.empty() ? 0 : std::stol(e);
    if (negative) exponent = -exponent;
  }
  if (exponent < -30 || exponent > 30) return std::nullopt;
  const std::string fraction = match[2].matched ? match[2].str() : std::string();
  // Joins whole part and fraction into one integer, "4.99" becoming "499"; the fraction's length
  // is taken off again in the shift.
  std::string n = withoutLeadingZeros(match[1].str() + fraction);
  if (n.empty()) return std::nullopt;
  // The number of places the integer still has to move. "1.5e1" with 2 minor digits has the digits
  // "15" and a shift of 2 + 1 - 1 = 2, giving "1500".
  const long shift = static_cast<long>(*minorDigits) + exponent - static_cast<long>(fraction.size());
  if (shift >= 0) return n + std::string(static_cast<std::size_t>(shift), '0');
  const auto dropped = static_cast<std::size_t>(-shift);
  // Only zeros may be dropped: "4.990" with 2 minor digits loses one zero and gives "499", while
  // "4.995" gives none. The length test comes first, so the subtraction cannot wrap and an amount
  // below one unit, such as "0.001", gives none.
  if (dropped >= n.size() || n.find_first_not_of('0', n.size() - dropped) != std::string::npos) return std::nullopt;
  return n.substr(0, n.size() - dropped);
}

bool sharedQuoteUnexpired(const SharedStoreQuote& quote, time::WallTime now) { return quote.expiresAt && *quote.expiresAt > now; }

// The currency is compared with its case here, unlike in sharedVpnNativePlanMatches.
bool sameDisplayedOffer(const SharedStoreQuote& a, const SharedStoreQuote& b) {
  return a.provider == b.provider && a.expectedEnvironment == b.expectedEnvironment && a.territory == b.territory &&
         a.pricingId == b.pricingId && a.productId == b.productId && a.purchaseKind == b.purchaseKind &&
         a.quantity == b.quantity && a.trial == b.trial && a.offerId == b.offerId && a.promoCode == b.promoCode &&
         a.promoPercent == b.promoPercent && a.amountMinor == b.amountMinor &&
         a.currencyMinorDigits == b.currencyMinorDigits && a.price == b.price && a.currency == b.currency;
}

bool sharedVpnNativePlanMatches(const SharedStorePurchase& p) {
  static const std::regex apple(R"(^[A-Z]{3}$)");
  static const std::regex play(R"(^[A-Z]{2}$)");
  const bool isApple = p.provider == "apple";
  const bool isPlay = p.provider == "google_play";
  if (p.units < 1) return false;
  // Several units at once are accepted only for Apple, up to 10, and only for the shared products
  // this id test accepts.
  if (p.units > 1 && !(isApple && p.units <= 10 && isSharedVpnStoreProductId(p.productId))) return false;
  // Establishes that the quote is present before it is dereferenced below.
  if (!p.quote || !p.quote->available || !sharedQuoteUnexpired(*p.quote, p.now) || p.quote->quoteId.empty()) return false;
  const SharedStoreQuote& q = *p.quote;
  if (!p.storefront || !(isApple || isPlay)) return false;
  if (!std::regex_match(*p.storefront, isApple ? apple : play)) return false;
  if (q.provider != p.provider || q.territory != *p.storefront || q.pricingId != p.pricing.pricingId) return false;
  if (q.pricePolicy != (isApple ? "store_floor" : "exact_third")) return false;
  const int months = pricingDurationMonths(p.pricing);
  if (!termOfSale(months) || !isSharedStoreProductId(p.productId) || storeProductDurationMonths(p.productId) != months) {
    return false;
  }
  if (isApple && p.productId.find(".shared.p.q") != std::string::npos) return false;
  // A product may itself hold several seats: 3 units of a product with quantity 2 need a quote for
  // 6. The cast widens before multiplying.
  if (q.quantity != static_cast<std::int64_t>(p.units) * storeProductQuantity(p.productId)) return false;
  const bool subscription = p.productId.find(".shared.sub.") != std::string::npos;
  if (q.purchaseKind != (subscription ? "subscription" : "one_time")) return false;
  // The quote writes a base offer as empty text, so an absent offer id is compared as that.
  if (q.trial != p.trial || q.offerId != p.offerId.value_or("")) return false;
  // A trial product id needs an Apple trial purchase, but a trial may also use another product id.
  if (isStoreTrialProductId(p.productId) && !(isApple && p.trial)) return false;
  if (p.trial && (q.quantity != 1 || q.purchaseKind != "subscription")) return false;
  if (q.productId != p.productId) return false;
  const std::string currency = text::asciiUpper(p.storeCurrency);
  if (text::asciiUpper(q.currency) != currency || text::asciiUpper(q.basisCurrency) != currency) return false;
  // The raw price must be finite even when a price text is given, but has to be positive only when
  // it is the source of the amount.
  if (!std::isfinite(p.rawPrice) || (!p.storePriceText && p.rawPrice <= 0)) return false;
  if (!q.amountMinor || *q.amountMinor <= 0) return false;
  const std::string amount = std::to_string(*q.amountMinor);
  // The quote must agree with itself first: price "4.99" with 2 minor digits needs amountMinor
  // 499. Missing minor digits make the conversion none, which never equals the amount.
  if (sharedStoreMinorUnits(q.price, q.currencyMinorDigits) != amount) return false;
  const std::optional<std::string> store =
      sharedStoreMinorUnits(p.storePriceText ? *p.storePriceText : storePriceDecimalText(p.rawPrice), q.currencyMinorDigits);
  // The store's price is for one unit, so "4.99" bought 3 times must equal a quoted amount of
  // 1497.
  return store && times(*store, p.units) == amount;
}

bool sharedNativeReservationMatches(const OrderResponse& order, const SharedStoreQuote& quote) {
  static const std::regex token(R"(^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$)");
  if (!order.storeQuote || !order.storeQuote->available) return false;
  // sameDisplayedOffer leaves the quote id out, so it is compared separately to tie the order to
  // this very quote.
  if (order.storeQuote->quoteId != quote.quoteId || !sameDisplayedOffer(*order.storeQuote, quote)) return false;
  // An absent token becomes empty text, which the pattern rejects.
  return std::regex_match(order.storeAccountToken.value_or(""), token);
}

}  // namespace korvel::app
