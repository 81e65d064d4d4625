#include "app/widgets/tv/tv_focus.h"

#include <memory>
#include <optional>

#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/focus/actions.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The control's outline: its box with the ring's corner radius (scaled down where the box is
// too small for it, as the border is).
ui::RRect controlOutline(ui::Size size, double borderRadius) {
  return ui::RRect::fromRectAndRadius(ui::Rect::fromLTWH(0, 0, size.width, size.height),
                                      ui::Radius::circular(borderRadius))
      .scaleRadii();
}

// How far the glow reaches past the control's outline: its spread and the blur's tail.
constexpr double kGlowReach = TvFocus::kGlowSpreadRadius + 2 * TvFocus::kGlowBlurRadius + 2;

// Behind the control: the glow, clipped to what lies outside the control's outline, so it
// never tints the control's face or its label. Painters never take hits: the ring changes
// nothing about where taps land.
class GlowPainter final : public ui::CustomPainter {
 public:
  explicit GlowPainter(double borderRadius) : _borderRadius(borderRadius) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::RRect outline = controlOutline(size, _borderRadius);
    ui::Path outside;
    outside.setFillType(ui::PathFillType::evenOdd);
    outside.addRect(outline.rect.inflate(kGlowReach));
    outside.addRRect(outline);
    const ui::BoxShadow glow = TvFocus::decoration(_borderRadius).boxShadow.front();
    canvas.save();
    canvas.clipPath(outside);
    canvas.drawRRect(outline.inflate(glow.spreadRadius).shift(glow.offset), glow.toPaint());
    canvas.restore();
  }
  bool shouldRepaint(const ui::CustomPainter& old) const override {
    return static_cast<const GlowPainter&>(old)._borderRadius != _borderRadius;
  }
  std::optional<bool> hitTest(ui::Offset) const override { return false; }

 private:
  double _borderRadius;
};

// In front of the control: the border, inside the control's outline along its edge.
class BorderPainter final : public ui::CustomPainter {
 public:
  explicit BorderPainter(double borderRadius) : _borderRadius(borderRadius) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::RRect outline = controlOutline(size, _borderRadius);
    canvas.drawDRRect(outline, outline.deflate(TvFocus::kBorderWidth), ui::Paint::fill(TvFocus::kColor));
  }
  bool shouldRepaint(const ui::CustomPainter& old) const override {
    return static_cast<const BorderPainter&>(old)._borderRadius != _borderRadius;
  }
  std::optional<bool> hitTest(ui::Offset) const override { return false; }

 private:
  double _borderRadius;
};

}  // namespace

ui::BoxDecoration TvFocus::decoration(double borderRadius) {
  return ui::BoxDecoration{
      .border = ui::Border::all(ui::BorderSide{.color = kColor, .width = kBorderWidth}),
      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(borderRadius)),
      .boxShadow = {ui::BoxShadow{
          .color = kGlowColor, .offset = {}, .blurRadius = kGlowBlurRadius, .spreadRadius = kGlowSpreadRadius}},
  };
}

ui::WidgetPtr TvFocus::wrap(ui::WidgetPtr child, bool focused, double borderRadius) {
  if (!focused) return ui::CustomPaint::create({.child = std::move(child)});
  return ui::CustomPaint::create({.painter = std::make_shared<const GlowPainter>(borderRadius),
                                  .foregroundPainter = std::make_shared<const BorderPainter>(borderRadius),
                                  .child = std::move(child)});
}

bool TvFocus::isActivationKey(const ui::KeyEvent& event) {
  if (!event.isDown()) return false;
  const ui::LogicalKey key = event.logicalKey;
  return key == ui::LogicalKey::enter || key == ui::LogicalKey::numpadEnter || key == ui::LogicalKey::space ||
         key == ui::LogicalKey::select || key == TvKeys::gameButtonA;
}

ui::WidgetPtr TvFocus::activatable(TvActivatable args) {
  const bool enabled = args.enabled;
  std::function<void()> activate = std::move(args.activate);
  ui::WidgetPtr focus = ui::Focus::create({
      .focusNode = std::move(args.node),
      .autofocus = enabled && args.autofocus,
      .onFocusChange = [weak = std::move(args.rebuild)](bool) {
        if (auto self = weak.lock(); self && self->mounted()) self->setState();
      },
      .onKeyEvent = [activate, enabled](ui::FocusNode&, const ui::KeyEvent& event) {
        if (!enabled || !isActivationKey(event)) return ui::KeyEventResult::ignored;
        activate();
        return ui::KeyEventResult::handled;
      },
      .canRequestFocus = enabled,
      .debugLabel = args.debugLabel,
      .child = std::move(args.child),
  });
  return ui::Actions::create({
      .actions = {ui::CallbackAction<ui::ActivateIntent>::make([activate](const ui::ActivateIntent&) { activate(); },
                                                               [enabled](const ui::ActivateIntent&) { return enabled; })},
      .child = std::move(focus),
  });
}

void TvHighlightWatch::follow(ui::BuildContext& context, std::weak_ptr<ui::StateBase> state) {
  ui::FocusManager& manager = ui::Focus::managerOf(context);
  if (_manager == &manager) return;
  stop();
  _manager = &manager;
  _listener = manager.addHighlightModeListener([state = std::move(state)](ui::FocusHighlightMode) {
    if (auto self = state.lock(); self && self->mounted()) self->setState();
  });
}

void TvHighlightWatch::stop() {
  if (_manager != nullptr && _listener != 0) _manager->removeHighlightModeListener(_listener);
  _manager = nullptr;
  _listener = 0;
}

bool TvHighlightWatch::traditional() const {
  return _manager != nullptr && _manager->highlightMode() == ui::FocusHighlightMode::traditional;
}

}  // namespace korvel::app
