/*
 * Shows a bottom sheet for a shared pricing that lacks seats and reports one choice back to the
 * caller. The starting answer selects a phase; while seats are being prepared, a periodic timer
 * polls the request, and each answer may update the wait, move to ready or failed, or close the
 * sheet. Buttons, polling and the ready delay end in the same finish step, which lets the first
 * result through and stops the timer. That result pops the route, and the function that opened the
 * sheet turns it into a typed future.
 */
#include "app/widgets/checkout/capacity/shared_capacity_sheet.h"

#include <any>
#include <string>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/slots/plural_label.h"
#include "app/services/sharing/shared_capacity_calls.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// The phase selects the icon, title, body and buttons. It is set once in initState, and afterwards
// changes only from preparing, to ready or failed, when a poll is answered.
enum class Phase { limited, preparing, ready, failed };

// These names become part of the frame's widget key, so code that finds the sheet by key depends
// on their spelling.
const char* phaseName(Phase phase) {
  switch (phase) {
    case Phase::limited: return "limited";
    case Phase::preparing: return "preparing";
    case Phase::ready: return "ready";
    case Phase::failed: return "failed";
  }
  return "limited";
}

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr label(std::string text) {
  return ui::Text::create({.data = std::move(text),
                           .style = ui::TextStyle{.fontFamily = std::string(KorvelPalette::kFontFamily),
                                                  .fontSize = 15,
                                                  .fontWeight = ui::FontWeight::w600},
                           .textAlign = ui::TextAlign::center});
}

// A full-width button 48 high: filled when primary, outlined otherwise.
ui::WidgetPtr sheetButton(const std::string& name, std::string text, bool primary, std::function<void()> onPressed) {
  ui::ButtonStyle style{.cornerRadius = 12, .minWidth = 0, .minHeight = 48};
  ui::WidgetPtr button;
  if (primary) {
    style.backgroundColor = KorvelPalette::accent;
    style.foregroundColor = KorvelPalette::white;
    button = ui::FilledButton::create(
        {.key = key(name), .onPressed = std::move(onPressed), .style = style, .child = label(std::move(text))});
  } else {
    style.foregroundColor = KorvelPalette::white;
    style.borderColor = KorvelPalette::mutedBlue;
    button = ui::OutlinedButton::create(
        {.key = key(name), .onPressed = std::move(onPressed), .style = style, .child = label(std::move(text))});
  }
  // The infinite width makes the button take the full width its parent allows, which is why the
  // style's own minimum width can be 0.
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .height = 48, .child = std::move(button)});
}

class SharedCapacitySheetState final : public ui::State<SharedCapacitySheet> {
 public:
  void initState() override {
    const SharedCapacityAnswer& details = widget().props.details;
    // Captured once when the sheet opens and passed to both the polls and the cancel call, so they
    // carry the account scope from that moment instead of looking it up again.
    _scope = captureAccountRequestScope(MyApiAccountClient::instance());
    _available = details.offerable();
    // The request's own estimate is preferred; the general capacity's estimate stands in when
    // there is no request.
    _eta = details.capacityRequest ? details.capacityRequest->etaMinutes : details.capacity.etaMinutes;
    // Waiting needs a request id to poll, so an answer that says preparing but carries no request
    // is shown as limited.
    if (!details.preparing() || !details.capacityRequest) {
      _phase = Phase::limited;
    } else if (details.capacityRequest->isReady()) {
      _phase = Phase::ready;
      // The request may be ready already when the sheet opens. No polling is started then, just
      // the delay that leads to the retry result.
      startReadyTimer();
    } else if (details.capacityRequest->isFailed()) {
      _phase = Phase::failed;
    } else {
      _phase = Phase::preparing;
      // The timer's callback holds the state weakly, since a strong pointer inside a timer that
      // the state itself owns would be a cycle.
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      _timer = async::Timer::periodic(*async::Executor::current(), widget().props.pollInterval, [weak] {
        if (auto self = std::static_pointer_cast<SharedCapacitySheetState>(weak.lock())) self->poll();
      });
    }
  }

  // Stops whichever timer is running, poll or ready delay, when the sheet is removed by any route.
  void dispose() override { _timer.cancel(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList children;
    children.push_back(ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = KorvelPalette::dimCaption,
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
         .width = 40,
         .height = 4,
         .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 18}))}));
    children.push_back(ui::Row::create(
        {.children = {iconSquare(),
                      ui::SizedBox::create({.width = 14}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.key = key(SharedCapacitySheet::kTitleKey),
                                                 .data = title(texts),
                                                 .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                        .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                                        .fontSize = 18,
                                                                        .fontWeight = ui::FontWeight::w600}})})}}));
    if (_phase == Phase::preparing) {
      // An estimate below 1 has no number worth showing, so the text without a count is used; an
      // estimate of 5 goes through the plural form.
      const std::string body = _eta < 1 ? texts.tr("shared_capacity_preparing_text")
                                        : sharedCapacityPlural(texts, "shared_capacity_preparing_text_n", _eta);
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(ui::Text::create({.key = key(SharedCapacitySheet::kBodyKey),
                                           .data = body,
                                           .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                                  .fontSize = 14,
                                                                  .height = 1.35}}));
    }
    ui::WidgetList buttons = this->buttons(texts);
    for (ui::WidgetPtr& button : buttons) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(std::move(button));
    }
    // The key changes with the phase, for example to the prefix followed by "ready", so the frame
    // counts as a different widget in each phase.
    return ui::Padding::create(
        {.key = key(std::string(SharedCapacitySheet::kFramePrefix) + phaseName(_phase)),
         .padding = ui::EdgeInsets::fromLTRB(20, 12, 20, 24),
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                      .children = std::move(children)})});
  }

 private:
  ui::WidgetPtr iconSquare() const {
    ui::WidgetPtr inner;
    if (_phase == Phase::preparing) {
      inner = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent, .strokeWidth = 3, .size = 22});
    } else {
      inner = ui::Icon::create({.icon = _phase == Phase::ready ? AppIcons::checkCircle : AppIcons::people,
                                .size = 24,
                                .color = _phase == Phase::ready ? KorvelPalette::accent : KorvelPalette::caption});
    }
    return ui::Container::create(
        {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.14),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .width = 44,
         .height = 44,
         .child = std::move(inner)});
  }

  std::string title(const toolkit::l10n::Localizations& texts) const {
    switch (_phase) {
      case Phase::limited:
        // The seat count is _available, which comes from the opening answer in this phase; below 1
        // the text without a number is used.
        return _available < 1 ? texts.tr("shared_capacity_none")
                              : sharedCapacityPlural(texts, "shared_capacity_available_n", _available);
      case Phase::preparing: return texts.tr("shared_capacity_preparing_title");
      case Phase::ready: return texts.tr("shared_capacity_ready");
      case Phase::failed:
        return _available < 1 ? texts.tr("shared_capacity_failed_none")
                              : texts.tr("shared_capacity_failed", {{"count", std::to_string(_available)}});
    }
    return {};
  }

  ui::WidgetList buttons(const toolkit::l10n::Localizations& texts) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Wraps an action so that the button holds the state weakly: a press that arrives after the
    // state is gone does nothing.
    auto act = [weak](std::function<void(SharedCapacitySheetState&)> fn) {
      return [weak, fn = std::move(fn)] {
        if (auto self = std::static_pointer_cast<SharedCapacitySheetState>(weak.lock())) fn(*self);
      };
    };
    ui::WidgetList list;
    // Ready has no buttons because the ready timer finishes the sheet by itself.
    if (_phase == Phase::ready) return list;
    if (_phase == Phase::preparing) {
      list.push_back(sheetButton(SharedCapacitySheet::kCancelKey, texts.tr("shared_capacity_cancel_wait"), false,
                                 act([](SharedCapacitySheetState& s) { s.cancelWait(); })));
      return list;
    }
    // From here on the phase is limited or failed, and the two share their buttons: a failed wait
    // offers the same ways out as a sheet that never waited.
    const auto otherCity = act([](SharedCapacitySheetState& s) { s.finish({.choice = SharedCapacityChoice::anotherCity}); });
    if (_available > 0 && widget().props.canTakeFewer) {
      // Copied so that the quantity sent is the number printed on the button. With 2 seats left
      // the label is filled with "2" and the result carries quantity 2.
      const std::int64_t seats = _available;
      list.push_back(sheetButton(SharedCapacitySheet::kTakeKey,
                                 texts.tr("shared_capacity_take", {{"count", std::to_string(seats)}}), true,
                                 act([seats](SharedCapacitySheetState& s) {
                                   s.finish({.choice = SharedCapacityChoice::retry, .quantity = seats});
                                 })));
      list.push_back(sheetButton(SharedCapacitySheet::kOtherCityKey, texts.tr("shared_capacity_other_city"), false, otherCity));
      return list;
    }
    // Another city is the filled button when no seat is left. With 2 seats that the caller does
    // not let the user take, it is outlined like the close button.
    list.push_back(
        sheetButton(SharedCapacitySheet::kOtherCityKey, texts.tr("shared_capacity_other_city"), _available == 0, otherCity));
    list.push_back(sheetButton(SharedCapacitySheet::kCloseKey, texts.tr("shared_capacity_close"), false,
                               act([](SharedCapacitySheetState& s) { s.finish({.choice = SharedCapacityChoice::close}); })));
    return list;
  }

  void startReadyTimer() {
    // The same member holds the polling timer, so this also ends polling before the delay takes
    // its place.
    _timer.cancel();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _timer = async::Timer(*async::Executor::current(), widget().props.readyDelay, [weak] {
      if (auto self = std::static_pointer_cast<SharedCapacitySheetState>(weak.lock())) {
        // No quantity is set here, unlike the button for taking fewer seats, which names one.
        self->finish({.choice = SharedCapacityChoice::retry});
      }
    });
  }

  void poll() {
    const std::optional<SharedCapacityRequest>& request = widget().props.details.capacityRequest;
    // Lets one request run at a time: a tick that comes before the last answer is skipped, so a
    // slow backend does not collect overlapping polls or answer out of order.
    if (_busy || _finished || !request) return;
    _busy = true;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    async::Future<DataOrFailure<SharedCapacityRequest>> polling =
        sharedCapacityRequest({.requestId = request->id, .accountScope = _scope});
    polling.onComplete([weak](const async::Future<DataOrFailure<SharedCapacityRequest>>& done) {
      auto self = std::static_pointer_cast<SharedCapacitySheetState>(weak.lock());
      if (!self) return;
      // Cleared before the checks and the error branch below. If an error left it set, each later
      // tick would return early and polling would stop for good.
      self->_busy = false;
      if (!self->mounted() || self->_finished) return;
      // A failed poll changes nothing on the sheet; the periodic timer is still running and tries
      // again at the next interval.
      if (done.hasError()) {
        done.ignore();
        return;
      }
      self->polled(done.value());
    });
  }

  void polled(const DataOrFailure<SharedCapacityRequest>& answer) {
    if (!answer.isSuccess()) {
      // A request that no longer exists cannot become ready, so the sheet closes. Other failure
      // codes are ignored and the next tick asks again.
      if (answer.code() == kCapacityRequestGone) finish({.choice = SharedCapacityChoice::close});
      return;
    }
    const SharedCapacityRequest& request = *answer.data();
    if (request.isReady()) {
      setState([this] { _phase = Phase::ready; });
      // Replaces the poll timer, so no further poll can start during the ready delay.
      startReadyTimer();
    } else if (request.isFailed()) {
      // The failed phase is final, so polling stops. The request's current seat count replaces the
      // opening one and decides both the title and the buttons.
      _timer.cancel();
      const std::int64_t available = request.availableNow;
      setState([this, available] {
        _phase = Phase::failed;
        _available = available;
      });
    } else if (!request.isWaiting()) {
      finish({.choice = SharedCapacityChoice::close});
    } else if (request.etaMinutes > 0) {
      const std::int64_t eta = request.etaMinutes;
      setState([this, eta] { _eta = eta; });
    }
  }

  void cancelWait() {
    // Checked here as well as in finish(), because otherwise a late press would still send a
    // cancel request after the sheet had its result.
    if (_finished) return;
    if (const std::optional<SharedCapacityRequest>& request = widget().props.details.capacityRequest) {
      // The answer is not awaited: the wait ends here whatever the backend says.
      cancelSharedCapacityRequest({.requestId = request->id, .accountScope = _scope}).future().ignore();
    }
    finish({.choice = SharedCapacityChoice::canceled});
  }

  void finish(SharedCapacityResult result) {
    // The single exit for results. A press, a poll answer and the ready timer can come close
    // together, and the first to arrive wins.
    if (_finished || !mounted()) return;
    // Set before onFinished runs, so anything the callback triggers that leads back here returns
    // at once.
    _finished = true;
    _timer.cancel();
    if (widget().props.onFinished) widget().props.onFinished(std::move(result));
  }

  std::optional<AccountRequestScope> _scope;
  Phase _phase = Phase::limited;
  std::int64_t _available = 0;
  std::int64_t _eta = 0;
  // Holds either the periodic poll or the one-shot ready delay, not both; starting the delay
  // cancels the poll.
  async::Timer _timer;
  bool _busy = false;
  bool _finished = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> SharedCapacitySheet::createState() const {
  return std::make_shared<SharedCapacitySheetState>();
}

async::Future<SharedCapacityResult> showSharedCapacitySheet(ui::BuildContext& context, SharedCapacityAnswer details,
                                                            bool canTakeFewer) {
  // Must be worked out before details is moved into the builder below. While a request is held,
  // dragging and tapping outside are turned off, so the sheet is left through its own buttons,
  // polls or timer.
  const bool held = details.preparing() && details.capacityRequest.has_value();
  async::Future<std::any> shown = ui::showModalBottomSheet(
      context,
      {.builder =
           [details = std::move(details), canTakeFewer](ui::BuildContext& inner) {
             // Looked up from the sheet's own context, so the result pops the navigator that shows
             // this sheet.
             ui::NavigatorState* navigator = &ui::Navigator::of(inner);
             return SharedCapacitySheet::create(
                 {.details = details,
                  .canTakeFewer = canTakeFewer,
                  .onFinished = [navigator](SharedCapacityResult result) { navigator->pop(std::any(result)); }});
           },
       .isScrollControlled = true,
       .maxWidth = SharedCapacitySheet::kMaxWidth,
       .isDismissible = !held,
       .enableDrag = !held,
       .backgroundColor = KorvelPalette::darkSurface});
  // Dismissing the sheet without a choice gives no typed result, so the caller receives a default
  // SharedCapacityResult instead of an empty value.
  return shown.then([](const std::any& result) {
    return ui::routeResultAs<SharedCapacityResult>(result).value_or(SharedCapacityResult{});
  });
}

}  // namespace korvel::app
