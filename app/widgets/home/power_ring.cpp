/*
 * Sizes, draws and wires up the round power button. On layout, build() has powerRingSide() turn
 * the slot and the screen's height into a side and animates towards it. Each animation step then
 * asks powerRingLook() for the pictures and tints of the phase and design, has ringFace() stack
 * them at the current side, and lets pressableRing() add the press scale, the dimming and the
 * handlers. No state is kept here: everything comes from the props and the layout limits, and the
 * page hears back through its callbacks.
 */
#include "app/widgets/home/power_ring.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/widgets/asset_image.h"
#include "app/widgets/home/connect_idle_halo.h"
#include "app/widgets/home/ring_art/ring_backdrops.h"
#include "app/widgets/home/ring_art/vpn_ring_art.h"
#include "app/widgets/home/rotating_image.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/implicit/tween_animation_builder.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// A slot 300 wide on a screen 800 high gives a natural side of min(236, 260, 384) = 236; a very
// narrow slot or low screen still gives 160. The natural side depends on neither fitSize nor
// maxHeight, so a page that derives fitSize from it does not change it by doing so.
PowerRingSide powerRingSide(double maxWidth, double maxHeight, double screenHeight, std::optional<double> fitSize,
                            bool compact, bool tight) {
  const double natural = std::max(160.0, std::min({maxWidth - 64, 260.0, 0.48 * screenHeight}));
  double side = natural;
  if (fitSize) {
    // The lower bound wins over a smaller fitSize: 50 gives a side of 120, or 80 when compact and
    // 64 when tight as well; tight alone changes nothing. Taking the larger of the two as the
    // upper bound also keeps the bounds in the order std::clamp requires.
    const double lower = compact ? (tight ? 64.0 : 80.0) : 120.0;
    side = std::clamp(natural, lower, std::max(*fitSize, lower));
  }
  // The slot has the last word, even below the lower bound: a side of 120 in a slot 100 high
  // becomes 100. The room is held at 0 or more, since std::clamp needs an upper bound no smaller
  // than its lower one.
  const double room = std::max(0.0, std::min(maxWidth, maxHeight));
  return {.natural = natural, .side = std::clamp(side, 0.0, room)};
}

namespace {

constexpr ui::Color kIdleTint{0xFFC6D5F5};
// Shared by the border's tint and the shield, so that the two match.
constexpr ui::Color kOnGreen{0xFF3DDC84};

}  // namespace

// Depends on its two arguments alone, so it can be called again on every animation step. Fields
// left unset mean no tint, no halo or no centre picture.
PowerRingLook powerRingLook(ConnectLabelPhase phase, VpnStatusDesign design) {
  const bool idle = phase == ConnectLabelPhase::off;
  const bool on = phase == ConnectLabelPhase::on;
  PowerRingLook look;
  look.borderTurns = isBusyPhase(phase);
  look.border = look.borderTurns ? PowerRing::kBusyBorderAsset
                : on               ? PowerRing::kOnBorderAsset
                                   : PowerRing::kIdleBorderAsset;
  if (idle) look.borderTint = kIdleTint;
  if (on && greenRingWhenOn(design)) look.borderTint = kOnGreen;
  // The halo design brings its own rings through ringBackdrop(), so it goes without the idle halo.
  look.idleHalo = idle && design != VpnStatusDesign::halo;
  // These two designs leave the centre to their ring art: mark stays null and shield false, and
  // ringFace() then adds no centre layer. The border and halo are already decided by this point.
  if (design == VpnStatusDesign::jelly || design == VpnStatusDesign::globe) return look;
  // Liquid keeps the power mark even when its border is green; the other green designs swap it for
  // the shield.
  if (on && greenRingWhenOn(design) && design != VpnStatusDesign::liquid) {
    look.shield = true;
    return look;
  }
  look.mark = on ? PowerRing::kMarkOnAsset : PowerRing::kMarkOffAsset;
  // White while off, and in every phase for liquid. Otherwise the mark keeps the picture's own
  // colours, for example while a start is under way.
  if (idle || design == VpnStatusDesign::liquid) look.markTint = ui::Color(0xFFFFFFFF);
  return look;
}

namespace {

// The verified-user shield of the icon font.
const ui::IconData kVerifiedUser{0xe8e8};

// Layers behind the ring image that some designs add.
ui::WidgetPtr ringBackdrop(VpnStatusDesign design, ConnectLabelPhase phase, double side) {
  switch (design) {
    case VpnStatusDesign::header: return VpnInnerDisc::create({.phase = phase, .size = side});
    case VpnStatusDesign::halo: return VpnHaloRings::create({.phase = phase, .size = side});
    case VpnStatusDesign::ring: return VpnRingGlow::create({.phase = phase, .size = side});
    default: return nullptr;
  }
}

// The art painted inside the ring, for the designs that have one.
std::optional<RingArtDesign> ringArtOf(VpnStatusDesign design) {
  switch (design) {
    case VpnStatusDesign::jelly: return RingArtDesign::jelly;
    case VpnStatusDesign::liquid: return RingArtDesign::liquid;
    case VpnStatusDesign::globe: return RingArtDesign::globe;
    default: return std::nullopt;
  }
}

// Later layers paint over earlier ones, so the order matters: face, backdrop, idle halo, border,
// art, arc status, and the centre mark on top. Moving the face later would cover what is now drawn
// on it.
ui::WidgetPtr ringFace(ui::BuildContext& context, const PowerRingProps& p, const PowerRingLook& look, double side) {
  ui::WidgetList layers;
  layers.push_back(
      assetImage(context, PowerRing::kFaceAsset,
                 {.width = side,
                  .height = side,
                  .fit = ui::BoxFit::contain,
                  .filterQuality = ui::FilterQuality::medium}));
  if (ui::WidgetPtr backdrop = ringBackdrop(p.design, p.phase, side)) layers.push_back(std::move(backdrop));
  if (look.idleHalo) layers.push_back(ConnectIdleHalo::create({.size = side}));
  layers.push_back(RotatingImage::create({.asset = look.border, .spinning = look.borderTurns, .tint = look.borderTint}));
  if (const std::optional<RingArtDesign> art = ringArtOf(p.design)) {
    layers.push_back(VpnRingArt::create({.design = *art, .phase = p.phase, .size = side, .flagCode = p.flagCode}));
  }
  if (p.arcStatus) {
    // The callback may be empty or may return null for a given side; either way no layer is added.
    if (ui::WidgetPtr arc = p.arcStatus(side)) layers.push_back(std::move(arc));
  }
  ui::WidgetPtr mark;
  if (look.shield) {
    mark = ui::FittedBox::create({.child = ui::Icon::create({.icon = kVerifiedUser, .color = kOnGreen})});
  } else if (look.mark != nullptr) {
    // Tinted: the mark's shape in the one colour (source-in).
    mark = assetImage(context, look.mark,
                      {.fit = ui::BoxFit::contain, .color = look.markTint, .filterQuality = ui::FilterQuality::medium});
  }
  // The centre mark is inset by a third of the ring on each side.
  if (mark) {
    // At a side of 260 the inset is 85.8, which leaves the mark a square of 88.4.
    layers.push_back(ui::Padding::create({.padding = ui::EdgeInsets::all(0.33 * side), .child = std::move(mark)}));
  }
  // The expand fit gives every layer the full side, and the clip is off so that a layer may paint
  // beyond the ring's square.
  return ui::SizedBox::square(side, ui::Stack::create({.alignment = ui::Alignment::center,
                                                       .fit = ui::StackFit::expand,
                                                       .clipBehavior = ui::Clip::none,
                                                       .children = std::move(layers)}));
}

// enabled changes only the opacity, while tappable alone decides whether there are handlers; the
// two must stay separate for a dimmed ring to report presses. The gesture detector wraps the
// scaled drawing from outside, so the area that takes presses does not shrink with it.
ui::WidgetPtr pressableRing(const PowerRingProps& p, double side, ui::WidgetPtr face) {
  ui::WidgetPtr drawn = ui::TransformBox::scale({.scale = p.pressed ? PowerRing::kPressedScale : 1.0,
                                                 .child = ui::Opacity::create(
                                                     {.opacity = p.enabled ? 1.0 : PowerRing::kDisabledOpacity,
                                                      .child = std::move(face)})});
  if (p.tappable) {
    // Copied because the handlers outlive the reference p. Each is checked when it runs, as the
    // page may leave it empty.
    const auto down = p.onPressDown;
    const auto up = p.onPressed;
    drawn = ui::GestureDetector::create({.onTapDown = [down](const ui::TapDownDetails&) { if (down) down(); },
                                         .onTapUp = [up](const ui::TapUpDetails&) { if (up) up(); },
                                         .onTapCancel = p.onPressCancel,
                                         .behavior = ui::HitTestBehavior::opaque,
                                         .child = std::move(drawn)});
  }
  // Wraps the ring even when it is not tappable, so the focus node and the label stay attached;
  // only the activation and the autofocus go. Half the side as radius makes the outline a circle.
  return TvFocusable::create({.onTap = p.tappable ? p.onPressed : nullptr,
                              .borderRadius = side / 2,
                              .autofocus = p.tappable,
                              .focusNode = p.focusNode,
                              .semanticLabel = p.semanticLabel,
                              .child = std::move(drawn)});
}

}  // namespace

ui::WidgetPtr PowerRing::build(ui::BuildContext&) const {
  // The builders below run after build() has returned, so they hold a copy of the props and not
  // this widget.
  const PowerRingProps p = props;
  return ui::LayoutBuilder::create({.builder = [p](ui::BuildContext& context, const ui::BoxConstraints& limits) {
    const double screenHeight = ui::MediaQuery::sizeOf(context).height;
    const PowerRingSide sides =
        powerRingSide(limits.maxWidth, limits.maxHeight, screenHeight, p.fitSize, p.compact, p.tight);
    if (p.onNaturalSide) p.onNaturalSide(sides.natural);
    const double room = std::max(0.0, std::min(limits.maxWidth, limits.maxHeight));
    // Begin and end are the same side, so the first build has nothing to animate from; a later
    // build with another side supplies a new end to move to.
    return ui::Align::create({.alignment = ui::Alignment::topCenter, .child = ui::TweenAnimationBuilder<double>::create(
                                   {.tween = ui::Tween<double>(sides.side, sides.side),
                                    .duration = std::chrono::milliseconds(300),
                                    .curve = ui::Curves::easeInOut,
                                    .builder = [p, room](ui::BuildContext& inner, const double& animated,
                                                         const ui::WidgetPtr&) {
                                      // Clamped again because the animated value can lag behind a
                                      // slot that has just shrunk: on the way from 260 to 120 in a
                                      // slot of 150, the ring is drawn at 150 until the value
                                      // falls below that.
                                      const double side = std::clamp(animated, 0.0, room);
                                      const PowerRingLook look = powerRingLook(p.phase, p.design);
                                      return pressableRing(p, side, ringFace(inner, p, look, side));
                                    },
                                    .onEnd = p.onSideSettled})});
  }});
}

}  // namespace korvel::app
