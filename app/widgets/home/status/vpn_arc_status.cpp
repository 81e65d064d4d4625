#include "app/widgets/home/status/vpn_arc_status.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/upper_case.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/mask_filter.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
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

ui::TextPainter glyph(const std::string& text, double fontSize, ui::Color colour) {
  ui::TextPainter painter(ui::TextSpan{.text = text,
                                       .style = ui::TextStyle{.color = colour.withOpacity(0.92),
                                                              .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                              .fontSize = fontSize,
                                                              .fontWeight = ui::FontWeight::w700,
                                                              .height = 1.0}},
                          ui::TextDirection::ltr);
  painter.layout();
  return painter;
}

}  // namespace

void ArcStatusPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const ui::Offset centre{size.width / 2, size.height / 2};
  const double r = _paint.radius;
  const double s = std::clamp(_paint.scale, 0.8, 1.2);
  if (_paint.progress) {
    const double a = 2 * std::numbers::pi * *_paint.progress;
    const ui::Offset dot{centre.dx + std::sin(a) * (r - 11 * s), centre.dy - std::cos(a) * (r - 11 * s)};
    ui::Paint glow = ui::Paint::fill(_paint.colour.withOpacity(0.35));
    glow.maskFilter = ui::MaskFilter::blur(ui::BlurStyle::normal, 6);
    canvas.drawCircle(dot, 14.3 * s, glow);
    canvas.drawCircle(dot, 1.6 + 6.5 * s, ui::Paint::fill(ui::Color(0xFF0A1220)));
    canvas.drawCircle(dot, 6.5 * s, ui::Paint::fill(_paint.colour));
  }
  const double t = r + 8 * s;
  if (_paint.flat) {
    const ui::TextPainter run = glyph(_paint.text, 17, _paint.colour);
    run.paint(canvas, {centre.dx - run.width() / 2, centre.dy - t - run.height()});
    return;
  }
  std::vector<std::string> letters;
  text::forEachCodePoint(_paint.text, [&letters](char32_t c) { letters.push_back(text::utf8FromCodePoint(c)); });
  if (letters.empty()) return;
  double f = 19 * std::clamp(_paint.scale, 0.85, 1.15);
  std::vector<ui::TextPainter> runs;
  double length = 0;
  for (;;) {
    runs.clear();
    length = 0;
    for (const std::string& letter : letters) {
      runs.push_back(glyph(letter, f, _paint.colour));
      length += runs.back().width();
    }
    length += (letters.size() - 1) * 0.26 * f;
    if (!(length / t > 2.45 && f > 11)) break;
    f -= 0.5;
  }
  const double gap = 0.26 * f;
  double u = -length / 2;
  for (const ui::TextPainter& run : runs) {
    const double g = run.width();
    canvas.save();
    canvas.translate(centre.dx, centre.dy);
    canvas.rotate((u + g / 2) / t);
    canvas.translate(0, -t);
    run.paint(canvas, {-g / 2, -run.height()});
    canvas.restore();
    u += g + gap;
  }
}

bool ArcStatusPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  return static_cast<const ArcStatusPainter&>(oldDelegate)._paint != _paint;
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
    ArcStatusPaint values{.text = text,
                          .colour = statusPhaseColour(p.phase),
                          .radius = (p.size - 64) * 0.9457 / 2,
                          .progress = isBusyPhase(p.phase) ? std::optional<double>(_loop->value()) : std::nullopt,
                          .flat = statusKeepsCase(texts.languageCode()),
                          .scale = p.size / 300};
    return ui::IgnorePointer::create(
        {.child = ui::Semantics::create(
             {.container = true,
              .label = text,
              .liveRegion = true,
              .child = ui::ExcludeSemantics::create(
                  {.child = ui::SizedBox::square(
                       p.size, ui::CustomPaint::create({.painter = std::make_shared<const ArcStatusPainter>(values)}))})})});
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
