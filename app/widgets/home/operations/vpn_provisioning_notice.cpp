/*
 * Shows the set-up of a service with its estimate, a progress bar and the elapsed time, and turns
 * red once it is overdue. The start comes from the provisioning record if there is one, otherwise
 * from a stored time that is looked up asynchronously. Once an elapsed time is known, a one-second
 * ticker recomputes it and redraws. Two limits apply: reaching the estimate calls onLate, and the
 * overdue limit changes the text, the report's reason and its severity.
 */
#include "app/widgets/home/operations/vpn_provisioning_notice.h"

#include <algorithm>
#include <chrono>

#include "app/services/local_stores/server_config_timer.h"
#include "app/widgets/home/operations/operation_texts.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kOverdueRed{0xFFFF6B6B};
constexpr auto kTickPeriod = std::chrono::seconds(1);
// The ticker runs this much longer than the overdue limit before it stops.
constexpr auto kTickPastOverdue = std::chrono::seconds(60);

// Needs a current executor, since the pointer is used unchecked; elapsed time then follows the
// same clock as the ticker.
time::MicroTime now() { return time::toMicroTime(toolkit::async::Executor::current()->clock().wallNow()); }

// Cuts fractions of a second, so 1.9 s counts as 1.
std::int64_t wholeSeconds(ActivityDuration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

class VpnProvisioningNoticeState final : public ui::State<VpnProvisioningNotice> {
 public:
  void initState() override { _syncElapsed(); }
  void dispose() override { _ticker.cancel(); }
  // Another service starts over, while a changed record of the same service only recomputes the
  // elapsed time. The once-only flag survives the second case, so a corrected estimate does not
  // call onLate again.
  void didUpdateWidget(const VpnProvisioningNotice& old) override {
    const VpnProvisioningNoticeProps& p = widget().props;
    if (old.props.serviceId != p.serviceId) {
      _lateNotified = false;
      // The stored start belongs to the old service; left in place, it would be used for the new
      // one and _syncElapsed would skip the lookup.
      _configStartedAt.reset();
      _syncElapsed();
    } else if (old.props.provisioning.has_value() != p.provisioning.has_value() ||
               (p.provisioning && old.props.provisioning->toJson() != p.provisioning->toJson())) {
      _syncElapsed();
    }
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnProvisioningNoticeProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const bool overdue = _overdue();
    const ActivityDuration eta = _eta();
    ui::WidgetList children;
    children.push_back(ui::Text::create({.data = p.title,
                                         .style = style(KorvelPalette::white, 14, ui::FontWeight::w600),
                                         .textAlign = ui::TextAlign::center}));
    // With no estimate and nothing overdue, the title stands without a second line.
    if (overdue || eta > ActivityDuration::zero()) {
      children.push_back(ui::SizedBox::create({.height = 4}));
      if (overdue) {
        // A record can say it is overdue while no elapsed time is held yet; the overdue limit then
        // stands in as the wait.
        const std::string wait = formatProvisioningWait(_elapsed.value_or(_overdueAfter()), texts);
        children.push_back(ui::Text::create({.data = texts.tr("vpn_provisioning_overdue", {{"wait", wait}}),
                                             .style = style(kOverdueRed, 13),
                                             .textAlign = ui::TextAlign::center}));
      } else {
        children.push_back(
            ui::Text::create({.data = texts.tr("vpn_provisioning_eta", {{"wait", formatProvisioningWait(eta, texts)}}),
                              .style = style(KorvelPalette::caption, 13),
                              .textAlign = ui::TextAlign::center}));
      }
    }
    // An overdue notice drops the bar and the running time, since its red line already gives the
    // wait.
    if (!overdue && _elapsed) {
      std::optional<double> value;
      if (eta > ActivityDuration::zero()) {
        // 300 s of 900 s gives 0.33. Between the estimate and the overdue limit the ratio would
        // pass 1, so the clamp holds the bar full.
        value =
            std::clamp(static_cast<double>(wholeSeconds(*_elapsed)) / static_cast<double>(wholeSeconds(eta)), 0.0, 1.0);
      }
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(
          ui::LinearProgressIndicator::create({.key = ui::ValueKey<std::string>::make("vpn-provisioning-progress"),
                                               .value = value,
                                               .color = kOperationAccent,
                                               .backgroundColor = kOperationAccent.withOpacity(0.18),
                                               .minHeight = 3}));
      children.push_back(ui::SizedBox::create({.height = 4}));
      children.push_back(
          ui::Text::create({.data = texts.tr("vpn_provisioning_elapsed",
                                             {{"time", ServerConfigTimer::formatTime(wholeSeconds(*_elapsed))}}),
                            .style = style(KorvelPalette::dimCaption, 12),
                            .textAlign = ui::TextAlign::center}));
    }
    ui::WidgetPtr content = ui::Padding::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(children)})});
    // The identity stays the service id while the reason changes from pending to overdue, so the
    // two stages are reported under different reasons.
    return NoticeImpression::create({.reason = overdue ? "vpn_provisioning_overdue" : "vpn_provisioning_pending",
                                     .severity = overdue ? "error" : "warning",
                                     .presentation = "banner",
                                     .identity = p.serviceId,
                                     .child = std::move(content)});
  }

 private:
  static ui::TextStyle style(ui::Color colour, double size, ui::FontWeight weight = ui::FontWeight::w400) {
    return ui::TextStyle{.color = colour,
                         .fontFamily = std::string(KorvelPalette::kFontFamily),
                         .fontSize = size,
                         .fontWeight = weight,
                         .height = 1.3};
  }

  ActivityDuration _eta() const {
    const auto& record = widget().props.provisioning;
    return record ? record->eta() : ActivityDuration(VpnProvisioningNotice::kDefaultEta);
  }
  ActivityDuration _overdueAfter() const {
    const auto& record = widget().props.provisioning;
    return record ? record->overdueAfter() : ActivityDuration(VpnProvisioningNotice::kDefaultOverdueAfter);
  }
  // The record's own start has priority over the stored one. Empty means that no start is known,
  // and the callers then show no bar and start no ticker.
  std::optional<ActivityDuration> _computeElapsed() const {
    const auto& record = widget().props.provisioning;
    if (record) return record->elapsedAt(now());
    if (!_configStartedAt) return std::nullopt;
    // A stored start later than the clock, as after the clock was set back, counts as zero and not
    // as a negative time.
    return std::max(ActivityDuration::zero(), now() - *_configStartedAt);
  }
  bool _overdue() const {
    const auto& record = widget().props.provisioning;
    // A record is asked about the present moment, so this can turn true before the next tick
    // updates _elapsed.
    if (record) return record->isOverdueAt(now());
    return _elapsed && *_elapsed >= _overdueAfter();
  }

  // Finds a start time and then applies it. The lookup runs only if there is neither a record nor
  // a stored start already held.
  void _syncElapsed() {
    const VpnProvisioningNoticeProps& p = widget().props;
    if (!p.provisioning && !_configStartedAt) {
      // The lookup may finish after the notice has gone, so the callback holds only a weak pointer
      // and its own copy of the service id.
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      const std::string serviceId = p.serviceId;
      ServerConfigTimer::instance().getConfigStartTime(serviceId).onComplete(
          [weak, serviceId](const toolkit::async::Future<std::optional<time::WallTime>>& done) {
            auto self = std::static_pointer_cast<VpnProvisioningNoticeState>(weak.lock());
            // Drops an answer that comes too late: the notice is gone, or it now shows another
            // service whose start must not be overwritten.
            if (!self || !self->mounted() || self->widget().props.serviceId != serviceId) return;
            // An error or an empty answer leaves the start unset; the call below then finds no
            // elapsed time and starts no ticker.
            if (!done.hasError() && done.value()) self->_configStartedAt = time::toMicroTime(*done.value());
            self->_applyElapsed();
          });
      // Nothing is applied yet on this path, as the callback does it when the answer is there.
      return;
    }
    _applyElapsed();
  }

  void _applyElapsed() {
    if (!mounted()) return;
    const std::optional<ActivityDuration> elapsed = _computeElapsed();
    setState([this, elapsed] { _elapsed = elapsed; });
    // With no start there is nothing to count, so the ticker would only redraw the same view.
    if (!elapsed) return;
    // Shown already past its estimate: that moment was not seen here, so onLate stays quiet.
    if (_eta() > ActivityDuration::zero() && *elapsed >= _eta()) _lateNotified = true;
    _startTicker();
  }

  void _startTicker() {
    // Cancelling first keeps it to one timer, as this runs again whenever the record changes.
    _ticker.cancel();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _ticker = toolkit::async::Timer::periodic(*toolkit::async::Executor::current(), kTickPeriod, [weak] {
      auto self = std::static_pointer_cast<VpnProvisioningNoticeState>(weak.lock());
      if (self) self->_tick();
    });
  }

  void _tick() {
    if (!mounted()) {
      _ticker.cancel();
      return;
    }
    const std::optional<ActivityDuration> elapsed = _computeElapsed();
    setState([this, elapsed] { _elapsed = elapsed; });
    if (!elapsed) return;
    // Compares with >=, since a tick seldom falls exactly on the estimate: with 900 s, the first
    // tick at or after 900 s calls back.
    if (!_lateNotified && _eta() > ActivityDuration::zero() && *elapsed >= _eta()) {
      // Set before the callback runs, so a callback that leads back here can't fire a second time.
      _lateNotified = true;
      if (widget().props.onLate) widget().props.onLate();
    }
    // With an overdue limit of 1800 s, for example, ticking ends at 1860 s. By then the overdue
    // view has been drawn; a changed record starts the ticker again through _applyElapsed.
    if (*elapsed >= _overdueAfter() + ActivityDuration(kTickPastOverdue)) _ticker.cancel();
  }

  toolkit::async::Timer _ticker;
  // The value from the last tick or sync, which build shows; empty until a start is known.
  std::optional<ActivityDuration> _elapsed;
  std::optional<time::MicroTime> _configStartedAt;
  // True once onLate has been called, or once the notice was found already past its estimate when
  // the time was applied.
  bool _lateNotified = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnProvisioningNotice::createState() const {
  return std::make_shared<VpnProvisioningNoticeState>();
}

}  // namespace korvel::app
