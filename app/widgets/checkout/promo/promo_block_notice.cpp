/*
 * Draws the reserved-code note and runs one opening of the holding order at a time. A press goes
 * through open(), which marks the state as opening, calls the host's callback and passes the
 * outcome to finish(), whether the callback threw, its future failed or it answered. build() reads
 * the props, the clock, _opening and _failure, so a change to either field must go through
 * setState to be seen. The timer and the future hold the state weakly and do nothing once it is
 * unmounted.
 */
#include "app/widgets/checkout/promo/promo_block_notice.h"

#include <exception>
#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef keyNamed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle warningStyle(double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = KorvelPalette::warning, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size,
                       .fontWeight = weight};
}

class PromoBlockNoticeState final : public ui::State<PromoBlockNotice> {
 public:
  void initState() override {
    const PromoBlock& block = widget().props.block;
    TrialOfferAnalytics::recordEvent(PromoBlockNotice::kShownEvent,
                                     json::Json{{"placement", widget().props.placement},
                                                {"has_order", block.canOpenOrder()},
                                                {"has_time", block.reservationEnd().has_value()}})
        .ignore();
    // Without an end there is no time in the text to refresh, so no timer is started. Without an
    // executor the note still shows, but its time moves on only when something else rebuilds it.
    if (!block.reservationEnd()) return;
    async::Executor* executor = async::Executor::current();
    if (executor == nullptr) return;
    const std::weak_ptr<PromoBlockNoticeState> weak = self();
    // The tick changes no field: an empty setState is enough because build asks the clock again.
    // The state holds the timer, so a strong pointer in this callback would be a cycle that keeps
    // both alive.
    _ticker = async::Timer::periodic(*executor, kPromoBlockTick, [weak] {
      if (auto s = weak.lock(); s && s->mounted()) s->setState();
    });
  }

  void dispose() override { _ticker.cancel(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const PromoBlockNoticeProps& props = widget().props;
    const std::optional<std::string> left =
        props.block.remainingTextAt(promoWallNow(), [&texts](std::string_view key) { return texts.tr(key); });
    ui::WidgetList parts{ui::Text::create({.data = left ? texts.tr("promo_pending_reserved", {{"time", *left}})
                                                        : texts.tr("promo_pending_reserved_notime"),
                                           .style = warningStyle(13)})};
    if (props.block.canOpenOrder() && props.onOpen) {
      parts.push_back(ui::SizedBox::create({.height = 8}));
      parts.push_back(openButton(texts, props.locked));
    }
    if (_failure) {
      parts.push_back(ui::SizedBox::create({.height = 6}));
      parts.push_back(ui::Text::create({.key = keyNamed(PromoBlockNotice::kFailureKey), .data = *_failure,
                                        .style = warningStyle(13)}));
    }
    return ui::Column::create({.key = keyNamed(PromoBlockNotice::kNoticeKey),
                               .mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(parts)});
  }

 private:
  std::shared_ptr<PromoBlockNoticeState> self() {
    return std::static_pointer_cast<PromoBlockNoticeState>(shared_from_this());
  }

  ui::WidgetPtr openButton(const toolkit::l10n::Localizations& texts, bool locked) {
    ui::WidgetPtr face;
    if (_opening) {
      face = ui::CircularProgressIndicator::create({.color = KorvelPalette::warning, .strokeWidth = 2, .size = 18});
    } else {
      face = ui::Text::create({.data = texts.tr("promo_pending_open"), .style = warningStyle(14, ui::FontWeight::w600)});
    }
    std::function<void()> onPressed;
    // The callback stays empty while the host is busy or an opening runs, so the button has
    // nothing to call.
    if (!locked && !_opening) {
      const std::weak_ptr<PromoBlockNoticeState> weak = self();
      onPressed = [weak] {
        if (auto s = weak.lock(); s && s->mounted()) s->open();
      };
    }
    return ui::OutlinedButton::create({.key = keyNamed(PromoBlockNotice::kOpenKey),
                                       .onPressed = std::move(onPressed),
                                       .style = {.foregroundColor = KorvelPalette::warning,
                                                 .borderColor = KorvelPalette::warning,
                                                 .minHeight = 44},
                                       .child = std::move(face)});
  }

  void open() {
    const PromoBlockNoticeProps& props = widget().props;
    // Checked again here because a press can still come from a button that was built before
    // _opening was set.
    if (!props.onOpen || _opening) return;
    setState([&] {
      _opening = true;
      _failure.reset();
    });
    TrialOfferAnalytics::recordEvent(PromoBlockNotice::kOpenEvent, json::Json{{"placement", props.placement}}).ignore();
    // Looked up before the call and copied into the completion callback, which then needs no
    // context even if the widget is gone by the time the future ends.
    const std::string failedText = ui::Localizations::of(context()).tr("promo_pending_open_failed");
    async::Future<std::optional<std::string>> opening;
    try {
      opening = props.onOpen(props.block);
    } catch (...) {
      // A callback that throws gives no future to wait for, so the opening is ended here.
      // Otherwise _opening would stay true and the button would keep its progress circle.
      finish(failedText);
      return;
    }
    const std::weak_ptr<PromoBlockNoticeState> weak = self();
    opening.onComplete([weak, failedText](const async::Future<std::optional<std::string>>& done) {
      std::optional<std::string> failure;
      if (done.hasError()) {
        done.ignore();
        failure = failedText;
      } else {
        // A value can still be a failure: it holds the text to show, or nothing when the order was
        // opened.
        failure = done.value();
      }
      if (auto s = weak.lock(); s && s->mounted()) s->finish(std::move(failure));
    });
  }

  // Ends the opening for a throw, a failed future and an answer alike. An empty failure leaves no
  // text behind, and the button can be pressed again unless the host locks it.
  void finish(std::optional<std::string> failure) {
    setState([&] {
      _opening = false;
      _failure = std::move(failure);
    });
  }

  async::Timer _ticker;
  bool _opening = false;
  std::optional<std::string> _failure;
};

}  // namespace

std::shared_ptr<ui::StateBase> PromoBlockNotice::createState() const { return std::make_shared<PromoBlockNoticeState>(); }

}  // namespace korvel::app
