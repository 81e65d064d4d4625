#include "app/widgets/home/status/vpn_arc_status.h"

#include "app/widgets/home/ring_art/arc_painter.h"
#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::string VpnArcStatus::textOf(const VpnArcStatusProps& p, const toolkit::l10n::Localizations& texts) {
  std::string text;
  switch (p.phase) {
    case ConnectLabelPhase::on:
      text = texts.tr("vpn_status_protected");
      if (p.country && !p.country->empty()) text += " · " + *p.country;
      break;
    case ConnectLabelPhase::off: text = texts.tr("vpn_status_not_protected"); break;
    default: text = texts.tr(statusBusyTextKey(p.phase)); break;
  }
  const std::string& language = texts.languageCode();
  return statusKeepsCase(language) ? text : upperCased(text, language);
}

namespace {

class VpnArcStatusState final : public ui::TickerProviderState<VpnArcStatus> {
 public:
  void initState() override {
    _loop = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = VpnArcStatus::kLoop, .behavior = ui::AnimationBehavior::preserve});
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _loop->addListener([weak] {
      auto self = std::static_pointer_cast<VpnArcStatusState>(weak.lock());
      if (self && self->mounted()) self->setState([] {});
    });
  }
  void didChangeDependencies() override {
    TickerProviderState::didChangeDependencies();
    _follow();
  }
  void didUpdateWidget(const VpnArcStatus&) override { _follow(); }
  void dispose() override {
    _loop->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnArcStatusProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::string text = VpnArcStatus::textOf(p, texts);
    // The dot runs with the loop while busy and stands at twelve o'clock otherwise.
    auto painter = std::make_shared<const ArcPainter>(text, statusPhaseColour(p.phase), (p.size - 64) * 0.9457 / 2,
                                                      isBusyPhase(p.phase) ? _loop->value() : 0.0,
                                                      statusKeepsCase(texts.languageCode()), p.size / 300);
    return ui::IgnorePointer::create(
        {.child = ui::Semantics::create(
             {.container = true,
              .label = text,
              .liveRegion = true,
              .child = ui::ExcludeSemantics::create(
                  {.child = ui::SizedBox::square(
                       p.size, ui::CustomPaint::create({.painter = std::move(painter)}))})})});
  }

 private:
  void _follow() {
    const bool run = isBusyPhase(widget().props.phase) && !ui::MediaQuery::disableAnimationsOf(context());
    if (run && !_loop->isAnimating()) {
      _loop->repeat().ignore();
    } else if (!run && _loop->isAnimating()) {
      _loop->stop();
    }
  }

  std::shared_ptr<ui::AnimationController> _loop;
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnArcStatus::createState() const { return std::make_shared<VpnArcStatusState>(); }

}  // namespace korvel::app
