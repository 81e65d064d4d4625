#pragma once

// PromoCodeField: where the user enters, applies, sees and removes a promo code under a
// purchase screen's payment methods. It never calls the backend itself: the host hands it a
// quote request for its current cart and keeps the code and the quote through callbacks.
//
//   PromoCodeField::create({.code = page.promo, .cartKey = page.cartKey(), .quote = page.quote,
//                           .onCodeChanged = keepCode, .onQuote = keepQuote,
//                           .quoteRequest = [=](std::string code) { return quoteForCart(code); },
//                           .isCurrent = pageIsCurrent, .autoApply = page.promoFromLink})
//
// It shows the applied code as a chip with its discount ("promo-applied"), else the text
// field ("promo-code") with its Apply button ("promo-apply"); the next payment, today's
// charge and the gift line of the host's quote; the refusal text, or the block notice for a
// code held by another order; and the retry button ("promo-requote-retry") after a re-quote
// that may pass later. A code from a link (auto-apply) is quoted once per cart without a
// tap; an applied code is quoted again when the cart changes; a final refusal of a re-quote
// drops the code and says why. A generation counter makes the answer of every earlier apply
// count for nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/widgets/checkout/promo/promo_block_notice.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The most characters a promo code takes in the field.
inline constexpr int kPromoCodeMaxChars = 64;

// Upper-cases the ASCII letters of every edit (promo codes are upper case), keeping the
// selection where it was.
class PromoCodeCaseFormatter final : public toolkit::ui::TextInputFormatter {
 public:
  toolkit::ui::TextEditingValue formatEditUpdate(const toolkit::ui::TextEditingValue& oldValue,
                                                 const toolkit::ui::TextEditingValue& newValue) const override;
};

// The field's formatters: upper case, then at most kPromoCodeMaxChars characters.
std::vector<toolkit::ui::TextInputFormatterPtr> promoCodeFormatters();

// The discount of the chip's pill in whole percent: discount * 100 / full price, halves away
// from zero; 0 when the full price is below 1.
long long promoDiscountPercent(const PromoQuote& quote);

// Minor units as "12.34".
std::string promoMinorAmount(long long minor);

// The outcome of one apply.
struct PromoApplyEvent {
  std::string code;
  std::string cartKey;
  std::string kind;
  std::string source;
  bool ok = false;
  // The refusal code of a failed apply.
  std::optional<std::string> reason;

  friend bool operator==(const PromoApplyEvent&, const PromoApplyEvent&) = default;
};

// Lets the host apply a code in the one field attached to it and follow whether it is busy.
class PromoCodeFieldController {
 public:
  // Applies the code in the attached field; false when none is attached or it refused.
  bool applyChip(const std::string& code) { return _handler ? _handler(code) : false; }
  // Follows the attached field's busy state (after the frame in which it changed).
  toolkit::async::ValueNotifier<bool> busy{false};

  // The attached field's apply; none when detached.
  std::function<bool(const std::string&)> _handler;
  const void* _owner = nullptr;
};

using PromoQuotePtr = std::shared_ptr<const PromoQuote>;

struct PromoCodeFieldProps {
  toolkit::ui::KeyRef key;
  // The host's promo code, as typed or as it came from a link.
  std::string code;
  std::string cartKey;
  // The server's automatic promo code for the cart; empty when none.
  std::string automaticCode;
  // The host's current quote (compared by identity).
  PromoQuotePtr quote;
  // The host keeps the code; "" clears it.
  std::function<void(const std::string&)> onCodeChanged;
  // The host keeps or clears its quote.
  std::function<void(PromoQuotePtr)> onQuote;
  // Quotes the code for the host's current cart.
  std::function<toolkit::async::Future<DataOrFailure<PromoQuote>>(const std::string& code)> quoteRequest;
  // The offers to suggest; unset: none.
  std::function<toolkit::async::Future<std::vector<json::Json>>()> offersLoader;
  // The host is busy: the field takes no input.
  bool locked = false;
  // The host's account and screen are still current; unset counts as current.
  std::function<bool()> isCurrent;
  // The code came from a link or the server's automatic promo: it may be applied untapped.
  bool autoApply = false;
  // The host shows its own offer chips.
  bool offersShownByHost = false;
  std::shared_ptr<PromoCodeFieldController> controller;
  std::function<void(const std::vector<json::Json>&)> onOffers;
  std::function<void(const PromoApplyEvent&)> onApplied;
  // The code of the host's last quote.
  std::optional<std::string> hostQuotedCode;
  // How the host's code came: "manual", "link", ...
  std::string promoKind = "manual";
  // True when the code is not offered for the host's term.
  std::function<bool(const std::string&)> hiddenForTerm;
  // The host forgets its code after the field dropped it.
  std::function<void()> onDropped;
  PromoBlockOpener onOpenPendingOrder;
};

class PromoCodeField final
    : public toolkit::ui::PropsWidget<PromoCodeField, toolkit::ui::StatefulWidget, PromoCodeFieldProps> {
 public:
  static constexpr const char* kFieldKey = "promo-field";
  static constexpr const char* kCodeKey = "promo-code";
  static constexpr const char* kApplyKey = "promo-apply";
  static constexpr const char* kOfferKeyPrefix = "promo-offer-";
  static constexpr const char* kAppliedKey = "promo-applied";
  static constexpr const char* kAppliedCodeKey = "promo-applied-code";
  static constexpr const char* kRemoveKey = "promo-remove";
  static constexpr const char* kRemoveIconKey = "promo-remove-icon";
  static constexpr const char* kRetryKey = "promo-requote-retry";
  static constexpr const char* kErrorKey = "promo-error";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The field's look on every host: the child under a dark theme of the app's accent and font,
// so that the filled input's outline takes the accent while focused.
//
//   PromoFieldTheme(PromoCodeField::create({...}))
toolkit::ui::WidgetPtr PromoFieldTheme(toolkit::ui::WidgetPtr child);

}  // namespace korvel::app
