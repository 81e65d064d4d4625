/*
 * Reads the account's pending orders and offers to continue paying for them. A read starts after
 * the first frame, from the refresh button or from a recheck timer; all three go through read,
 * readTask and applyRead, which stores the result and rebuilds. With autoRecheck one empty answer
 * isn't taken as final: the view says it is still checking until a second empty answer comes at
 * least kCheckoutRecheckDelay after the first. Everything shown is tied to the account scope taken
 * at the start, and once that is no longer current the orders give way to a notice.
 */
#include "app/widgets/checkout/recovery/checkout_recovery_view.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/recovery/checkout_refresh_button.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// Alpha 0x66 is 102 of 255, so the disabled face keeps 40 percent of its opacity.
constexpr ui::Color kFaceDisabled = KorvelPalette::accentFace.withAlpha(0x66);

ui::KeyRef keyNamed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The row is only as wide as its parts, which keeps icon and text together in the centre. Flexible
// lets a long text shrink to an ellipsis instead of overflowing the button.
ui::WidgetPtr label(const std::string& text, ui::Color color, std::optional<ui::IconData> icon = std::nullopt) {
  ui::WidgetList parts;
  if (icon) {
    parts.push_back(ui::Icon::create({.icon = *icon, .size = 18, .color = color}));
    parts.push_back(ui::SizedBox::create({.width = 8}));
  }
  parts.push_back(ui::Flexible::create(
      {.child = ui::Text::create({.data = text, .style = style(15, color, ui::FontWeight::w600), .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})}));
  return ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                          .mainAxisSize = ui::MainAxisSize::min,
                          .children = std::move(parts)});
}

// A full-width filled button; disabled without an action.
ui::WidgetPtr filledButton(ui::KeyRef key, ui::WidgetPtr child, std::function<void()> onPressed) {
  // The colour has to be picked while onPressed still holds the action, as it is moved into the
  // button below.
  const ui::Color face = onPressed ? KorvelPalette::accentFace : kFaceDisabled;
  return ui::SizedBox::create({.key = std::move(key),
                               .width = std::numeric_limits<double>::infinity(),
                               .child = ui::FilledButton::create(
                                   {.onPressed = std::move(onPressed),
                                    .style = {.backgroundColor = face,
                                              .foregroundColor = KorvelPalette::white,
                                              .cornerRadius = 14,
                                              .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12}),
                                              .minHeight = 48},
                                    .child = std::move(child)})});
}

// A full-width outlined button; disabled without an action.
ui::WidgetPtr outlinedButton(ui::KeyRef key, ui::WidgetPtr child, std::function<void()> onPressed) {
  // As with the filled button, the test comes before the move.
  const ui::Color edge = onPressed ? KorvelPalette::muted : KorvelPalette::muted.withAlpha(0x44);
  return ui::SizedBox::create({.key = std::move(key),
                               .width = std::numeric_limits<double>::infinity(),
                               .child = ui::OutlinedButton::create(
                                   {.onPressed = std::move(onPressed),
                                    .style = {.foregroundColor = KorvelPalette::white,
                                              .borderColor = edge,
                                              .cornerRadius = 14,
                                              .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12}),
                                              .minHeight = 48},
                                    .child = std::move(child)})});
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Holds the last answer and how far an empty one has been confirmed. Callbacks that may fire later
// hold a weak pointer and check mounted(), while a running read holds a strong one.
class CheckoutRecoveryViewState final : public ui::State<CheckoutRecoveryView> {
 public:
  void initState() override {
    // Captured once and kept, so a later change of account shows up as a mismatch instead of being
    // adopted silently.
    _scope = widget().props.accountScope ? *widget().props.accountScope
                                         : captureAccountRequestScope(MyApiAccountClient::instance());
    const std::weak_ptr<CheckoutRecoveryViewState> weak = self();
    // The empty setState changes no field; it makes build ask isCurrent again, which swaps the
    // orders for the account notice and disables refresh.
    _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto s = weak.lock(); s && s->mounted()) s->setState();
    });
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::current()) {
      // The first read waits for the end of the frame because read needs a mounted state and calls
      // setState, which doesn't belong inside initState. Without a binding no first read is
      // scheduled, and the refresh button has to start it.
      binding->addPostFrameCallback([weak](time::MonoTime) {
        if (auto s = weak.lock(); s && s->mounted()) s->read();
      });
    }
  }

  // Stops the recheck and drops the account listener. A read already under way isn't cancelled; it
  // sees mounted() after its await and ends without touching the state.
  void dispose() override {
    _timer.cancel();
    _accountListener = {};
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Asked once for the whole build, so that the hint, the results and the refresh button agree
    // with each other.
    const bool current = isCurrent();
    ui::WidgetList body{ui::Text::create({.key = keyNamed(CheckoutRecoveryView::kHintKey),
                                          .data = texts.tr(current ? "checkout_recovery_hint" : "promo_account_changed"),
                                          .style = style(14, KorvelPalette::caption)})};
    // Orders may still be stored after the account has changed, so current is tested here as well
    // as _loaded. Until the first answer only the hint and the button are shown.
    if (current && _loaded) {
      for (ui::WidgetPtr& part : results(texts)) body.push_back(std::move(part));
    }
    body.push_back(gap(20));
    body.push_back(refreshButton(current));
    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("checkout_recovery_title")})}),
                           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                     {.key = keyNamed(CheckoutRecoveryView::kKey),
                                                      .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                                      .child = ui::Column::create(
                                                          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(body)})})})}})});
  }

 private:
  // Works only while a shared_ptr owns the state, as createState arranges, so it must not be
  // called from a constructor.
  std::shared_ptr<CheckoutRecoveryViewState> self() {
    return std::static_pointer_cast<CheckoutRecoveryViewState>(shared_from_this());
  }

  // True while the view is mounted, its scope still matches the session, and the caller's own
  // test, if given, agrees. read relies on it to rule out an empty _scope before using it.
  bool isCurrent() const {
    if (!mounted() || !_scope || !_scope->isCurrentNativeSession()) return false;
    const CurrencyTest& test = widget().props.isCurrent;
    return !test || test();
  }

  // Says whether an empty answer counts as final. Without autoRecheck it does at once; with it
  // stages 0 and 1 give false and stage 2 gives true.
  bool mayGoBack() const { return !(widget().props.autoRecheck && _emptyStage < 2); }

  ui::WidgetList results(const toolkit::l10n::Localizations& texts) {
    const CheckoutRecoveryViewProps& props = widget().props;
    ui::WidgetList parts;
    parts.push_back(gap(16));
    // Must be tested before the empty list: applyRead also empties _orders on failure, and a
    // failed read would otherwise be reported as no orders.
    if (_readFailed) {
      parts.push_back(ui::Text::create({.key = keyNamed(CheckoutRecoveryView::kStatusKey),
                                        .data = texts.tr("checkout_recovery_read_failed"),
                                        .style = style(14, KorvelPalette::warning)}));
    } else if (_orders.empty()) {
      // The exact opposite of mayGoBack, so the checking text and the back button are never shown
      // together.
      const bool checking = props.autoRecheck && _emptyStage < 2;
      parts.push_back(ui::Text::create(
          {.key = keyNamed(checking ? CheckoutRecoveryView::kStatusKey : CheckoutRecoveryView::kEmptyKey),
           .data = texts.tr(checking ? "checkout_recovery_checking" : "checkout_recovery_none"),
           .style = style(14, KorvelPalette::white)}));
    } else {
      for (const PendingOrder& order : _orders) parts.push_back(orderBlock(texts, order));
    }
    if (!_readFailed && _orders.empty() && mayGoBack()) {
      parts.push_back(gap(16));
      parts.push_back(outlinedButton(keyNamed(CheckoutRecoveryView::kBackKey),
                                     label(texts.tr("checkout_recovery_back"), KorvelPalette::white), props.onBack));
    }
    // Offered beside orders or a final empty answer, but not after a failure or during checking.
    // While a read runs the button stays in place with an empty handler, so the layout doesn't
    // jump.
    if (!_readFailed && (!_orders.empty() || mayGoBack()) && props.onOpenWebOrder) {
      parts.push_back(gap(12));
      parts.push_back(outlinedButton(keyNamed(CheckoutRecoveryView::kWebOrderKey),
                                     label(texts.tr("binding_rescue_site"), KorvelPalette::white, AppIcons::openInNew),
                                     _loading ? std::function<void()>() : props.onOpenWebOrder));
    }
    return parts;
  }

  ui::WidgetPtr orderBlock(const toolkit::l10n::Localizations& texts, const PendingOrder& order) {
    // Without a currency, "12.50" would become "12.50 " here; trimming removes the space left
    // over.
    const std::string price(text::trim(order.amount + " " + order.currency));
    ui::WidgetList words{ui::Text::create({.data = texts.tr("pending_order_card_title", {{"id", order.invoiceId}}),
                                           .style = style(15, KorvelPalette::white, ui::FontWeight::w700),
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis})};
    if (!order.location.empty()) {
      words.push_back(gap(2));
      words.push_back(ui::Text::create({.data = order.location, .style = style(13, KorvelPalette::muted), .maxLines = 1,
                                        .overflow = ui::TextOverflow::ellipsis}));
    }
    ui::WidgetList block{ui::Row::create(
        {.key = keyNamed(CheckoutRecoveryView::kOrderKeyPrefix + order.invoiceId),
         .children = {ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                         .children = std::move(words)})}),
                      ui::SizedBox::create({.width = 12}),
                      ui::Text::create({.data = price, .style = style(15, KorvelPalette::white, ui::FontWeight::w700)})}})};
    // No handler means no pay button at all, whereas a running read only disables it.
    if (const auto& onContinue = widget().props.onContinue) {
      std::function<void()> pay;
      if (!_loading) {
        // Copies both the handler and the order. The next read replaces _orders, so a reference to
        // the element would dangle if the button were pressed later.
        pay = [onContinue, order] { onContinue(order); };
      }
      block.push_back(gap(12));
      block.push_back(filledButton(keyNamed(CheckoutRecoveryView::kPayKeyPrefix + order.invoiceId),
                                   label(texts.tr("checkout_recovery_continue"), KorvelPalette::white), std::move(pay)));
    }
    return ui::Container::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
         .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 12})),
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = std::move(block)})});
  }

  // Without a handler while a read runs or the account has changed, so a press can't start a read
  // that would be turned away.
  ui::WidgetPtr refreshButton(bool current) {
    std::function<void()> refresh;
    if (current && !_loading) {
      const std::weak_ptr<CheckoutRecoveryViewState> weak = self();
      refresh = [weak] {
        if (auto s = weak.lock(); s && s->mounted()) s->read();
      };
    }
    return CheckoutRefreshButton::create(
        {.key = keyNamed(CheckoutRecoveryView::kRefreshKey), .busy = _loading, .onPressed = std::move(refresh)});
  }

  // The one entrance for the first read, the button and the timer. _loading is set before the task
  // starts, so a second call returns early and two reads never overlap. The task gets the revision
  // of the captured scope, not whichever is newest.
  void read() {
    if (!isCurrent() || _loading) return;
    setState([&] { _loading = true; });
    readTask(self(), _scope->expectedAccountRevision()).ignore();
  }

  // Static, with the state passed as a shared_ptr by value: the coroutine frame then owns it
  // across the await. A member coroutine would hold just a raw this, which could be gone when the
  // answer arrives.
  static Task<> readTask(std::shared_ptr<CheckoutRecoveryViewState> self, int revision) {
    Task<DataOrFailure<std::vector<PendingOrder>>> reading =
        getPendingOrders({.expectedAccountRevision = revision, .retryAuth = false});
    DataOrFailure<std::vector<PendingOrder>> read = co_await reading;
    if (!self->mounted()) co_return;
    // The account changed during the read, so the answer is dropped along with the older orders.
    // _loading still has to be cleared, because read refuses to start while it is set.
    if (!self->isCurrent()) {
      self->setState([&] {
        self->_orders.clear();
        self->_loading = false;
      });
      co_return;
    }
    self->applyRead(std::move(read));
  }

  // Stores an answer, moves the empty stage on, and then decides from the new fields whether to
  // check again.
  void applyRead(DataOrFailure<std::vector<PendingOrder>> read) {
    const bool ok = read.isSuccess();
    const time::MonoTime now = toolkit::async::Executor::current()->now();
    setState([&] {
      _loading = false;
      _loaded = true;
      _readFailed = !ok;
      // A failure, or a success without data, leaves an empty list; _readFailed tells the two
      // apart.
      _orders = ok && read.data() ? *read.data() : std::vector<PendingOrder>();
      if (ok && _orders.empty()) {
        // Only the first empty answer of a run sets the time. If the delay were 10 seconds, empty
        // answers at 0, 4 and 12 seconds would give stages 1, 1 and 2: pressing refresh quickly
        // can't confirm the result early.
        if (!_firstEmptyAt) {
          _firstEmptyAt = now;
          _emptyStage = 1;
        } else if (now - *_firstEmptyAt >= kCheckoutRecheckDelay) {
          _emptyStage = 2;
        }
      } else {
        // Orders or a failure break the run, so confirmation afterwards needs two new empty
        // answers.
        _emptyStage = 0;
        _firstEmptyAt.reset();
      }
    });
    // Runs after setState, since it needs the updated list and stage. A failed read arms no timer,
    // though one armed earlier keeps running.
    if (widget().props.autoRecheck && ok && _orders.empty() && _emptyStage < 2) startRecheck();
    json::Json event{{"outcome", "unknown"}, {"read_ok", ok}};
    // Left out after a failure, so that an unread list isn't recorded as zero pending orders.
    if (ok) event["pending_count"] = _orders.size();
    ClientDiagnostics::recordEvent(CheckoutRecoveryView::kCheckedEvent, event);
  }

  // Cancels the earlier timer, so at most one is pending. With a 10 second delay, an empty answer
  // at 4 seconds moves the recheck from 10 to 14.
  void startRecheck() {
    _timer.cancel();
    // A strong pointer here would make a cycle, as the state owns the timer and the timer its
    // callback.
    const std::weak_ptr<CheckoutRecoveryViewState> weak = self();
    _timer = toolkit::async::Timer(*toolkit::async::Executor::current(), kCheckoutRecheckDelay, [weak] {
      auto s = weak.lock();
      if (!s || !s->mounted()) return;
      s->read();
    });
  }

  // Empty until initState; isCurrent treats that as not current.
  std::optional<AccountRequestScope> _scope;
  toolkit::async::ListenerHandle _accountListener;
  toolkit::async::Timer _timer;
  bool _loading = false;
  // Stays set after the first applied answer, so earlier results remain visible during a refresh.
  bool _loaded = false;
  bool _readFailed = false;
  std::vector<PendingOrder> _orders;
  // 0: the last applied answer wasn't empty, or there is none yet; 1: empty but not confirmed; 2:
  // empty again after the delay.
  int _emptyStage = 0;
  // Start of the present run of empty answers; set exactly when _emptyStage isn't 0.
  std::optional<time::MonoTime> _firstEmptyAt;
};

}  // namespace

// make_shared supplies the ownership that shared_from_this in self() depends on.
std::shared_ptr<ui::StateBase> CheckoutRecoveryView::createState() const {
  return std::make_shared<CheckoutRecoveryViewState>();
}

}  // namespace korvel::app
