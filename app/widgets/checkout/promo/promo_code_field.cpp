/*
 * Takes a promo code that was typed, tapped or passed in by the host, asks for a quote and shows
 * the outcome: an applied chip, a refusal, a retry or a removal. The host holds the code and the
 * quote; the state reports changes through callbacks and sees them return in didUpdateWidget.
 * Typing, removing, dropping, a cart change and a new apply raise _generation, which makes answers
 * to older requests worthless. After a cart change, a post-frame pass quotes the applied code
 * again. Offers and quote expiry run beside this with their own staleness checks.
 */
#include "app/widgets/checkout/promo/promo_code_field.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <exception>
#include <utility>

#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/material/theme/theme_data.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

ui::TextEditingValue PromoCodeCaseFormatter::formatEditUpdate(const ui::TextEditingValue&,
                                                             const ui::TextEditingValue& newValue) const {
  // Copies the whole new value and replaces only the text. Changing ASCII case keeps the length,
  // so the cursor and selection carried over in the copy still fit.
  ui::TextEditingValue value = newValue;
  value.text = text::asciiUpper(newValue.text);
  return value;
}

std::vector<ui::TextInputFormatterPtr> promoCodeFormatters() {
  return {std::make_shared<PromoCodeCaseFormatter>(),
          std::make_shared<ui::LengthLimitingTextInputFormatter>(kPromoCodeMaxChars)};
}

// Rounds to the nearest whole percent, halves away from zero: 125 off 1000 is 12.5 and gives 13, 4
// off 1000 gives 0. A full price below 1 gives 0, which also avoids dividing by zero.
long long promoDiscountPercent(const PromoQuote& quote) {
  if (quote.fullPrice() < 1) return 0;
  return std::llround(static_cast<double>(quote.discount()) * 100.0 / static_cast<double>(quote.fullPrice()));
}

std::string promoMinorAmount(long long minor) {
  const bool negative = minor < 0;
  // Negating in unsigned arithmetic also works for the lowest long long, whose positive value does
  // not fit the signed type. For example -1250 has magnitude 1250 and prints "-12.50", and 5
  // prints "0.05".
  const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(minor) : minor;
  // Room for the two digits, which the remainder by 100 cannot exceed, and the terminator.
  char cents[4];
  std::snprintf(cents, sizeof cents, "%02llu", magnitude % 100);
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

namespace {

constexpr const char* kManual = "manual";
// The minus sign of the discount pill.
constexpr const char* kMinus = "\xE2\x88\x92";

ui::KeyRef keyNamed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle textStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The request now being waited for. It is kept so that a cart change in the middle of it can tell
// which code and kind to carry over to the new cart.
struct InFlightApply {
  std::string code;
  std::string source;
  std::string kind;
};

class PromoCodeFieldState final : public ui::State<PromoCodeField> {
 public:
  void initState() override {
    _text = std::make_shared<ui::TextEditingController>(widget().props.code);
    attach(widget().props.controller);
    loadOffers();
    // Runs after the frame, because applying calls back into the host, which should not happen
    // while the widget is still being set up.
    scheduleAutoApply();
  }

  void didUpdateWidget(const PromoCodeField& oldWidget) override {
    const PromoCodeFieldProps& old = oldWidget.props;
    const PromoCodeFieldProps& now = widget().props;
    if (old.controller != now.controller) {
      detach(old.controller);
      attach(now.controller);
    }
    if (old.code != now.code) {
      // The host usually sends back the code that typed() has just reported. Comparing normalised
      // forms leaves the user's text alone in that case and rewrites it only for a code that
      // really differs.
      if (normalPromoCode(_text->text()) != now.code) _text->setText(now.code);
      // A blank code from the host cancels the running request and forgets the applied code. After
      // drop() the blank is this state's own doing, and clearing here would wipe the message that
      // explains the removal.
      if (text::isBlank(now.code) && !_dropped) {
        ++_generation;
        _inFlight.reset();
        _appliedCode.reset();
        _lastAttemptKey.reset();
        setBusy(false);
        clearRefusal();
      } else if (!text::isBlank(now.code)) {
        _dropped = false;
      }
    }
    if (old.cartKey == now.cartKey) {
      // The cart is the same, so the offers are loaded again only when the automatic code has
      // changed; the old ones stay until the new list arrives.
      if (old.automaticCode != now.automaticCode) loadOffers();
    } else {
      _dropped = false;
      // With a code present the attempt key needs no reset, since it contains the cart key and no
      // longer matches. With a blank code it is forgotten, so the same code can be tried again
      // later.
      if (text::isBlank(now.code)) _lastAttemptKey.reset();
      // The cart changed while a code the user had just chosen was being quoted. Its answer will
      // be ignored, so the code is recorded as applied; autoApply() then sees a requote and asks
      // again for the new cart, even where the host has autoApply off.
      if (_busy && _inFlight && _inFlight->code == normalPromoCode(now.code) && _inFlight->source != "requote") {
        _appliedCode = _inFlight->code;
        _appliedKind = _inFlight->kind;
      }
      _inFlight.reset();
      // Cuts off the answer for the old cart. Busy has to be cleared here too, because that answer
      // will no longer reach finishApply(), and autoApply() does nothing while busy.
      ++_generation;
      setBusy(false);
      clearRefusal();
      _offers.clear();
      loadOffers();
    }
    scheduleAutoApply();
    // Compares pointers, so a new quote object restarts the timer even when its contents are the
    // same.
    if (old.quote != now.quote) watchExpiry(now.quote);
  }

  void dispose() override {
    ++_generation;
    const std::shared_ptr<PromoCodeFieldController>& controller = widget().props.controller;
    // Only the current owner may reset the controller; another field may have attached to it in
    // the meantime. The flag is set directly because the post-frame path in setBusy() skips an
    // unmounted state.
    if (controller && controller->_owner == this) {
      detach(controller);
      controller->busy.setValue(false);
    }
    _expiry.cancel();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const PromoCodeFieldProps& props = widget().props;
    const bool current = isCurrent();
    // Buttons need all three conditions, while the text field further down ignores _busy: the user
    // may go on typing during a request, and typed() then cancels it.
    const bool usable = current && !props.locked && !_busy;
    const PromoQuotePtr& quote = props.quote;
    ui::WidgetList parts;
    const bool applied = isApplied();
    if (!applied && !props.offersShownByHost && !_offers.empty()) parts.push_back(offerButtons(usable));
    parts.push_back(applied ? chip(texts, *quote, usable) : entry(texts, current && !props.locked, usable));
    if (quote) {
      // Amounts for the checkout take precedence over the quote's own, and so does the checkout
      // currency. These notes depend on the quote being there, not on isApplied().
      const long long next = quote->checkoutNextCharge().value_or(quote->nextCharge());
      const std::string currency = quote->checkoutCurrency().value_or(quote->currency());
      if (next > 0) {
        parts.push_back(note(texts.tr("promo_next_payment", {{"amount", promoMinorAmount(next)},
                                                             {"currency", currency},
                                                             {"months", std::to_string(quote->termMonths())}})));
      }
      if (quote->checkoutTotal()) {
        parts.push_back(note(texts.tr("promo_charge_today",
                                      {{"amount", promoMinorAmount(*quote->checkoutTotal())}, {"currency", currency}})));
      }
      if (quote->gift()) parts.push_back(note(texts.tr("promo_gift")));
    }
    // A block replaces both the plain error text and the retry button with the notice. _block
    // therefore shows only together with _error.
    if (_error && _block) {
      parts.push_back(ui::SizedBox::create({.height = 8}));
      parts.push_back(PromoBlockNotice::create({.block = *_block,
                                                .onOpen = props.onOpenPendingOrder,
                                                .locked = !current || props.locked,
                                                .placement = "promo_field"}));
    } else if (_error) {
      parts.push_back(ui::SizedBox::create({.height = 8}));
      parts.push_back(ui::Text::create(
          {.key = keyNamed(PromoCodeField::kErrorKey), .data = *_error, .style = textStyle(13, KorvelPalette::warning)}));
      if (_retryable) parts.push_back(retryButton(texts, usable));
    }
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(parts)});
  }

 private:
  std::shared_ptr<PromoCodeFieldState> self() {
    return std::static_pointer_cast<PromoCodeFieldState>(shared_from_this());
  }

  bool isCurrent() const {
    const std::function<bool()>& test = widget().props.isCurrent;
    return mounted() && (!test || test());
  }

  // The host's quote is this cart's, has not expired and is of the code the host holds.
  bool isApplied() const {
    const PromoCodeFieldProps& props = widget().props;
    // Two blank codes would compare equal, so the last test keeps an empty code from counting as
    // applied.
    return props.quote && props.quote->cartKey() == props.cartKey && !props.quote->expired() &&
           normalPromoCode(props.quote->code()) == normalPromoCode(props.code) && !normalPromoCode(props.code).empty();
  }

  void clearRefusal() {
    _retryable = false;
    _block.reset();
    _error.reset();
  }

  void quoteCallback(PromoQuotePtr quote) {
    if (widget().props.onQuote) widget().props.onQuote(std::move(quote));
  }

  void codeChanged(const std::string& code) {
    if (widget().props.onCodeChanged) widget().props.onCodeChanged(code);
  }

  void rebuild() {
    if (mounted()) setState();
  }

  // ---- the controller ----

  void attach(const std::shared_ptr<PromoCodeFieldController>& controller) {
    if (!controller) return;
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    controller->_owner = this;
    controller->_handler = [weak](const std::string& code) {
      auto s = weak.lock();
      return s && s->mounted() && s->applyChip(code);
    };
  }

  void detach(const std::shared_ptr<PromoCodeFieldController>& controller) {
    // Does nothing for a state that is no longer the owner. When a new field attaches before the
    // old one is disposed, the late detach cannot cut the new one off.
    if (!controller || controller->_owner != this) return;
    controller->_owner = nullptr;
    controller->_handler = nullptr;
  }

  void setBusy(bool value) {
    // Changes at once, so the checks in this class see it, while the controller's listeners are
    // told after the frame. This is also called from didUpdateWidget, where listeners that rebuild
    // would interfere with the update in progress.
    _busy = value;
    const std::shared_ptr<PromoCodeFieldController>& controller = widget().props.controller;
    if (!controller || controller->_owner != this) return;
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    if (binding == nullptr) return;
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    binding->addPostFrameCallback([weak, controller, value](time::MonoTime) {
      // Ownership is tested again, since the controller may have moved to another field before the
      // frame ended.
      if (auto s = weak.lock(); s && s->mounted() && controller->_owner == s.get()) controller->busy.setValue(value);
    });
  }

  // ---- automatic apply ----

  void scheduleAutoApply() {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    if (binding == nullptr) return;
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    binding->addPostFrameCallback([weak](time::MonoTime) {
      if (auto s = weak.lock(); s && s->mounted()) s->autoApply();
    });
    // Asks for a frame, so that the pass does not wait for some other change to bring one about.
    binding->scheduleFrame();
  }

  void autoApply() {
    const PromoCodeFieldProps& props = widget().props;
    if (!isCurrent() || props.locked || _busy) return;
    const std::string code = normalPromoCode(props.code);
    if (code.empty()) return;
    // A requote is a code this state has applied, or one the host says it has quoted before. It
    // goes ahead even with autoApply off; a code that is neither needs that setting.
    const bool requote = code == _appliedCode || (props.hostQuotedCode && code == *props.hostQuotedCode);
    if (!props.autoApply && !requote) return;
    const std::string attempt = props.cartKey + "\n" + code;
    // One automatic attempt per pair of cart and code. This pass follows each widget update, so
    // without the key a refused code would be sent again after every rebuild by the host.
    if (attempt == _lastAttemptKey) return;
    // Recorded before the check for a valid quote, so a code that is already quoted counts as
    // tried. When that quote later expires, the code is not quoted again on its own.
    _lastAttemptKey = attempt;
    if (props.quote && normalPromoCode(props.quote->code()) == code && props.quote->cartKey() == props.cartKey &&
        !props.quote->expired()) {
      return;
    }
    // A code the host hides for the chosen term is taken out without asking for a quote. Only
    // requotes are tested this way; a code applied for the first time goes to the quote request.
    if (requote && props.hiddenForTerm && props.hiddenForTerm(code)) {
      drop(ui::Localizations::of(context()).tr("promo_removed_for_term", {{"code", code}}));
      return;
    }
    if (normalPromoCode(_text->text()) != code) _text->setText(code);
    if (requote) {
      // Keeps the kind with which the code was first applied, so the report for a requote still
      // names it. The host's promoKind serves when this state did not apply the code itself.
      apply(code == _appliedCode ? _appliedKind : props.promoKind, "requote");
    } else {
      apply("link", "link");
    }
  }

  // ---- applying ----

  void apply(const std::string& kind, const std::string& source) {
    if (!isCurrent()) return;
    const PromoCodeFieldProps& props = widget().props;
    const std::string code = normalPromoCode(_text->text());
    if (code.empty()) return;
    const int generation = ++_generation;
    const std::string cartKey = props.cartKey;
    _lastAttemptKey = cartKey + "\n" + code;
    _inFlight = InFlightApply{code, source, kind};
    setBusy(true);
    _dropped = false;
    clearRefusal();
    // Withdraws the old quote before the new request starts, so the host does not go on showing a
    // price that may no longer hold.
    quoteCallback(nullptr);
    rebuild();
    async::Future<DataOrFailure<PromoQuote>> quoting;
    try {
      // A missing request function and one that throws are both turned into a failed future, so
      // they end in quoteThrew() like a request that fails later.
      if (!props.quoteRequest) throw std::logic_error("no quote request");
      quoting = props.quoteRequest(code);
    } catch (...) {
      quoting = async::makeFailedFuture<DataOrFailure<PromoQuote>>(std::current_exception());
    }
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    quoting.onComplete([weak, generation, cartKey, code, kind, source](const async::Future<DataOrFailure<PromoQuote>>& done) {
      auto s = weak.lock();
      // Done before the staleness test, so that the error is also taken care of when the answer
      // itself is dropped.
      if (done.hasError()) done.ignore();
      if (!s || !s->mounted() || !s->answerCounts(generation, cartKey)) return;
      if (done.hasError()) {
        s->quoteThrew(code, cartKey, kind, source);
      } else {
        s->quoteAnswered(done.value(), code, cartKey, kind, source);
      }
    });
  }

  bool answerCounts(int generation, const std::string& cartKey) const {
    // All three must hold: the host still regards this field as current, nothing newer has
    // happened, and the cart is the one that was quoted. The cart key is compared as well because
    // the props can change before didUpdateWidget has raised the generation.
    return isCurrent() && generation == _generation && widget().props.cartKey == cartKey;
  }

  void report(const std::string& code, const std::string& cartKey, const std::string& kind, const std::string& source,
              bool ok, std::optional<std::string> reason) {
    if (widget().props.onApplied) {
      widget().props.onApplied(PromoApplyEvent{code, cartKey, kind, source, ok, std::move(reason)});
    }
  }

  // A retry follows a requote that failed, so its outcome is treated the same way: the code was
  // accepted once and is not given up for a passing fault.
  static bool isRequote(const std::string& source) { return source == "requote" || source == "retry"; }

  void quoteAnswered(const DataOrFailure<PromoQuote>& answer, const std::string& code, const std::string& cartKey,
                     const std::string& kind, const std::string& source) {
    if (answer.isSuccess() && answer.data()) {
      // The quote describes another cart, so it is neither passed on nor reported; only the busy
      // state ends.
      if (answer.data()->cartKey() != cartKey) {
        finishApply();
        return;
      }
      _appliedCode = code;
      _appliedKind = kind;
      // The applied code is recorded first, because the callback may make the host rebuild this
      // field and the following pass relies on it.
      quoteCallback(std::make_shared<const PromoQuote>(*answer.data()));
      report(code, cartKey, kind, source, true, std::nullopt);
      finishApply();
      return;
    }
    const std::string reason = answer.code().value_or("promo_unavailable");
    // The pointer form of any_cast gives null when the details hold something else, so a refusal
    // without a block needs no special case.
    const PromoBlock* block = std::any_cast<PromoBlock>(&answer.details());
    report(code, cartKey, kind, source, false, reason);
    // Three outcomes. A requote refused for a reason that is not final keeps the code and offers a
    // retry; one refused for good without a block drops the code. A first attempt, or a final
    // refusal with a block, leaves the code in the field with the message or the notice.
    if (isRequote(source) && !promoRefusalIsFinal(answer.code())) {
      keepForRetry(kind);
    } else if (isRequote(source) && block == nullptr) {
      drop(ui::Localizations::of(context()).tr("promo_removed_for_order",
                                               {{"code", code}, {"reason", answer.message().value_or("")}}));
      // drop() has already cleared the request, ended busy and rebuilt, so finishApply() is not
      // needed.
      return;
    } else {
      _error = answer.message().value_or(ui::Localizations::of(context()).tr("promo_unavailable"));
      if (block != nullptr) _block = *block;
    }
    finishApply();
  }

  void quoteThrew(const std::string& code, const std::string& cartKey, const std::string& kind, const std::string& source) {
    report(code, cartKey, kind, source, false, "promo_unavailable");
    if (isRequote(source)) {
      keepForRetry(kind);
    } else {
      _error = ui::Localizations::of(context()).tr("promo_unavailable");
    }
    finishApply();
  }

  void finishApply() {
    _inFlight.reset();
    setBusy(false);
    rebuild();
  }

  void keepForRetry(const std::string& kind) {
    _retryKind = kind;
    // A leftover block would make build() show the notice in place of the retry button.
    _block.reset();
    _retryable = true;
    _error = ui::Localizations::of(context()).tr("promo_requote_failed");
  }

  void drop(std::string message) {
    ++_generation;
    _inFlight.reset();
    _appliedCode.reset();
    // Set before the host is told. The host answers with a blank code, and didUpdateWidget would
    // otherwise take that for a cancellation and erase the message set below.
    _dropped = true;
    _text->clear();
    // A host that gives onDropped learns of the removal there and gets no onCodeChanged call for
    // it; otherwise an empty code is reported.
    if (widget().props.onDropped) {
      widget().props.onDropped();
    } else {
      codeChanged("");
    }
    quoteCallback(nullptr);
    setBusy(false);
    _block.reset();
    _error = std::move(message);
    rebuild();
  }

  void typed(const std::string& text) {
    const std::string code = normalPromoCode(text);
    // An edit outdates the running request and the quote, and the code is no longer known as
    // applied. The host receives the normalised code, while the field keeps the text as typed.
    ++_generation;
    _inFlight.reset();
    setBusy(false);
    _appliedCode.reset();
    _dropped = false;
    codeChanged(code);
    quoteCallback(nullptr);
    clearRefusal();
    rebuild();
  }

  void remove() {
    ++_generation;
    _appliedCode.reset();
    // Unlike drop(), this leaves _dropped false: the user asked for the removal, so there is no
    // message to protect.
    _dropped = false;
    _text->clear();
    codeChanged("");
    quoteCallback(nullptr);
    clearRefusal();
    rebuild();
  }

  // Serves the offer buttons and the controller. False means the chip was turned down because the
  // field is not current, is locked or busy, or the code is blank. True means only that the
  // request was started; the answer comes later.
  bool applyChip(const std::string& chip) {
    const PromoCodeFieldProps& props = widget().props;
    if (!isCurrent() || props.locked || _busy) return false;
    const std::string code = normalPromoCode(chip);
    if (code.empty()) return false;
    // Must come before apply(), which reads the code from the text field.
    _text->setText(code);
    codeChanged(code);
    quoteCallback(nullptr);
    _dropped = false;
    clearRefusal();
    apply("chip", "chip");
    return true;
  }

  // ---- offers ----

  void loadOffers() {
    // Raised before the check below, so even a call that loads nothing outdates the loads still
    // running.
    const int token = ++_offersToken;
    const PromoCodeFieldProps& props = widget().props;
    if (!isCurrent()) return;
    async::Future<std::vector<json::Json>> loading;
    if (props.offersLoader) {
      try {
        loading = props.offersLoader();
      } catch (...) {
        // A loader that throws, one whose future fails and a missing one all give an empty list;
        // offers are optional and show no error.
        loading = async::makeReadyFuture(std::vector<json::Json>{});
      }
    } else {
      loading = async::makeReadyFuture(std::vector<json::Json>{});
    }
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    const std::string cartKey = props.cartKey;
    loading.onComplete([weak, token, cartKey](const async::Future<std::vector<json::Json>>& done) {
      std::vector<json::Json> offers;
      if (done.hasError()) {
        done.ignore();
      } else {
        offers = done.value();
      }
      auto s = weak.lock();
      // The token drops a load that was overtaken by a later one, and the cart key drops offers
      // made for another cart.
      if (!s || !s->mounted() || !s->isCurrent() || token != s->_offersToken || s->widget().props.cartKey != cartKey) {
        return;
      }
      s->_offers = offers;
      if (s->widget().props.onOffers) s->widget().props.onOffers(s->_offers);
      s->rebuild();
    });
  }

  // ---- expiry ----

  void watchExpiry(const PromoQuotePtr& quote) {
    _expiry.cancel();
    if (!quote) return;
    async::Executor* executor = async::Executor::current();
    if (executor == nullptr) return;
    // A quote that ends in 90 s gives a 90 s timer. One that ended 5 s ago gives zero instead of a
    // negative delay, so it is withdrawn without further waiting.
    const time::Duration left = std::max(time::Duration::zero(), quote->expiresAt() - promoWallNow());
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    const std::string cartKey = widget().props.cartKey;
    _expiry = async::Timer(*executor, left, [weak, quote, cartKey] {
      auto s = weak.lock();
      if (!s || !s->mounted() || !s->isCurrent()) return;
      // Only the quote that was being watched may be withdrawn, so its identity and the cart are
      // compared with what the host holds now.
      if (s->widget().props.quote != quote || s->widget().props.cartKey != cartKey) return;
      s->quoteCallback(nullptr);
      s->_error = ui::Localizations::of(s->context()).tr("promo_quote_expired");
      s->rebuild();
    });
  }

  // ---- parts ----

  ui::WidgetPtr offerButtons(bool usable) {
    ui::WidgetList buttons;
    for (const json::Json& offer : _offers) {
      const std::string code = promoOfferCode(offer);
      std::function<void()> onPressed;
      if (usable) {
        const std::weak_ptr<PromoCodeFieldState> weak = self();
        onPressed = [weak, code] {
          if (auto s = weak.lock(); s && s->mounted()) s->applyChip(code);
        };
      }
      buttons.push_back(ui::OutlinedButton::create(
          {.key = keyNamed(std::string(PromoCodeField::kOfferKeyPrefix) + code),
           .onPressed = std::move(onPressed),
           .style = {.foregroundColor = KorvelPalette::caption, .borderColor = KorvelPalette::mutedBlue, .minHeight = 40},
           .child = ui::Text::create({.data = promoOfferLabel(offer),
                                      .style = textStyle(13, KorvelPalette::caption, ui::FontWeight::w600),
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis})}));
    }
    return ui::Container::create({.padding = ui::EdgeInsets::only({.bottom = 8}),
                                  .child = ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)})});
  }

  ui::WidgetPtr chip(const toolkit::l10n::Localizations& texts, const PromoQuote& quote, bool usable) {
    ui::WidgetList row{ui::Icon::create({.icon = AppIcons::localOffer, .size = 20, .color = KorvelPalette::caption}),
                       ui::SizedBox::create({.width = 10}),
                       ui::Expanded::create({.child = ui::Text::create({.key = keyNamed(PromoCodeField::kAppliedCodeKey),
                                                                        .data = quote.code(),
                                                                        .style = textStyle(15, KorvelPalette::white, ui::FontWeight::w600),
                                                                        .maxLines = 1,
                                                                        .overflow = ui::TextOverflow::ellipsis})})};
    // A discount that rounds to 0 percent shows no pill, so "−0%" does not appear.
    if (const long long percent = promoDiscountPercent(quote); percent > 0) {
      row.push_back(ui::Container::create(
          {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
           .decoration = ui::BoxDecoration{.color = KorvelPalette::accent,
                                           .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
           .child = ui::Text::create({.data = std::string(kMinus) + std::to_string(percent) + "%",
                                      .style = textStyle(13, KorvelPalette::white, ui::FontWeight::w600)})}));
    }
    std::function<void()> onRemove;
    if (usable) {
      const std::weak_ptr<PromoCodeFieldState> weak = self();
      onRemove = [weak] {
        if (auto s = weak.lock(); s && s->mounted()) s->remove();
      };
    }
    row.push_back(ui::IconButton::create({.key = keyNamed(PromoCodeField::kRemoveKey),
                                          .icon = ui::Icons::close,
                                          .onPressed = std::move(onRemove),
                                          .iconSize = 20,
                                          .size = 48,
                                          .color = KorvelPalette::muted,
                                          .tooltip = texts.tr("promo_remove")}));
    return ui::Container::create(
        {.key = keyNamed(PromoCodeField::kAppliedKey),
         .padding = ui::EdgeInsets::only({.left = 12, .right = 4}),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = KorvelPalette::accent}),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .constraints = ui::BoxConstraints(0, std::numeric_limits<double>::infinity(), 48,
                                           std::numeric_limits<double>::infinity()),
         .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(row)})});
  }

  ui::WidgetPtr entry(const toolkit::l10n::Localizations& texts, bool enabled, bool usable) {
    const std::weak_ptr<PromoCodeFieldState> weak = self();
    ui::WidgetPtr field = ui::TextField::create(
        {.key = keyNamed(PromoCodeField::kCodeKey),
         .controller = _text,
         .decoration = {.labelText = texts.tr("promo_label"),
                        .fillColor = KorvelPalette::darkSurface,
                        .hideCounter = true},
         .style = textStyle(15, KorvelPalette::white),
         .readOnly = !enabled,
         .autocorrect = false,
         .enableSuggestions = false,
         .textInputAction = ui::TextInputAction::done,
         .inputFormatters = promoCodeFormatters(),
         .onChanged =
             [weak](const std::string& text) {
               if (auto s = weak.lock(); s && s->mounted()) s->typed(text);
             },
         .onSubmitted =
             [weak](const std::string& text) {
               auto s = weak.lock();
               // The keyboard's done action does not pass through the button, so the conditions
               // that disable the button are checked here again.
               if (!s || !s->mounted() || !s->isCurrent() || s->widget().props.locked || s->_busy || text::isBlank(text)) return;
               s->apply(kManual, "done");
             }});
    ui::WidgetPtr face;
    if (_busy) {
      face = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 2, .size = 18});
    } else {
      face = ui::Text::create({.data = texts.tr("promo_apply"), .style = textStyle(14, KorvelPalette::white, ui::FontWeight::w600)});
    }
    std::function<void()> onApply;
    // Decided at build time from the current text, which is why typed() has to rebuild after each
    // edit.
    if (usable && !normalPromoCode(_text->text()).empty()) {
      onApply = [weak] {
        if (auto s = weak.lock(); s && s->mounted()) s->apply(kManual, "button");
      };
    }
    ui::WidgetPtr button = ui::FilledButton::create({.key = keyNamed(PromoCodeField::kApplyKey),
                                                     .onPressed = std::move(onApply),
                                                     .style = {.backgroundColor = KorvelPalette::accentFace,
                                                               .minWidth = 48,
                                                               .minHeight = 48},
                                                     .child = std::move(face)});
    return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center,
                            .children = {ui::Expanded::create({.child = std::move(field)}),
                                         ui::SizedBox::create({.width = 8}), std::move(button)}});
  }

  ui::WidgetPtr note(const std::string& text) {
    return ui::Container::create({.padding = ui::EdgeInsets::only({.top = 6}),
                                  .child = ui::Text::create({.data = text, .style = textStyle(13, KorvelPalette::caption)})});
  }

  ui::WidgetPtr retryButton(const toolkit::l10n::Localizations& texts, bool usable) {
    std::function<void()> onRetry;
    if (usable) {
      const std::weak_ptr<PromoCodeFieldState> weak = self();
      onRetry = [weak] {
        // The kind is read at the press, so the retry carries the one saved by keepForRetry().
        if (auto s = weak.lock(); s && s->mounted()) s->apply(s->_retryKind, "retry");
      };
    }
    return ui::TextButton::create({.key = keyNamed(PromoCodeField::kRetryKey),
                                   .onPressed = std::move(onRetry),
                                   .style = {.foregroundColor = KorvelPalette::caption, .minWidth = 48, .minHeight = 48},
                                   .child = ui::Text::create({.data = texts.tr("promo_requote_retry"),
                                                              .style = textStyle(14, KorvelPalette::caption, ui::FontWeight::w600)})});
  }

  std::shared_ptr<ui::TextEditingController> _text;
  // Number of the latest event that outdates requests; an answer counts only if it still carries
  // this number.
  int _generation = 0;
  bool _busy = false;
  // True from drop() until the next edit, apply, new code or cart, so that the removal message
  // survives the blank code coming back from the host.
  bool _dropped = false;
  std::optional<std::string> _error;
  std::optional<PromoBlock> _block;
  async::Timer _expiry;
  std::vector<json::Json> _offers;
  // Cart key, line break and code of the last attempt, manual ones included; autoApply() does not
  // repeat it.
  std::optional<std::string> _lastAttemptKey;
  // The last code that was accepted, or carried over by a cart change. It outlives its quote,
  // which lets the code be quoted again for another cart.
  std::optional<std::string> _appliedCode;
  std::string _appliedKind = kManual;
  // Separate from _generation, so typing a code does not throw away offers that are still loading.
  int _offersToken = 0;
  bool _retryable = false;
  std::string _retryKind = kManual;
  std::optional<InFlightApply> _inFlight;
};

}  // namespace

// Gives the child a dark theme seeded from the accent colour, for the parts that set no colours of
// their own.
ui::WidgetPtr PromoFieldTheme(ui::WidgetPtr child) {
  return ui::Theme::create({.data = ui::ThemeData::fromSeed(KorvelPalette::accent, ui::Brightness::dark,
                                                            KorvelPalette::kFontFamily),
                            .child = std::move(child)});
}

std::shared_ptr<ui::StateBase> PromoCodeField::createState() const { return std::make_shared<PromoCodeFieldState>(); }

}  // namespace korvel::app
