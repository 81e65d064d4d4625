#pragma once

// PowerRing: the circular button in the middle of the home screen. It shows the tunnel's
// phase in the status design in force (face, idle halo while off, a border that turns while
// a start or stop is under way and turns green or light by phase, the power mark) and hands
// presses to the page: a finger or mouse down, its release (the press) and its cancellation;
// the remote's and keyboard's activation presses too. It fills the slot it is given, up to its
// natural size, standing at the top of it, centred across, and animates to a new size over
// 300 ms.
//
//   PowerRing::create({.phase = phase, .design = design, .pressed = _buttonPressed,
//                      .enabled = enabled, .tappable = enabled || blockedReason,
//                      .onPressDown = ..., .onPressed = ..., .onPressCancel = ...})
//
// A ring that is not tappable has no press handlers and no activation; a tappable ring that
// is not enabled is dimmed but still reports presses (so that the reason can be shown).

#include <functional>
#include <optional>
#include <string>

#include "app/models/connect_label.h"
#include "app/widgets/home/vpn_status_design.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The ring's side for a slot of at most maxWidth by maxHeight on a screen screenHeight high:
// `natural` is the side it takes with room to spare; `side` the one it is drawn at, fitted
// to the measured room above the page's sheet (fitSize) and held to the slot.
struct PowerRingSide {
  double natural = 0;
  double side = 0;
};
PowerRingSide powerRingSide(double maxWidth, double maxHeight, double screenHeight, std::optional<double> fitSize,
                            bool compact, bool tight);

// Which pictures the ring stacks for a phase in a design, and how they are tinted.
struct PowerRingLook {
  const char* border = nullptr;
  std::optional<toolkit::ui::Color> borderTint;
  bool borderTurns = false;
  bool idleHalo = false;
  // The centre: the shield icon, the power mark (with its tint), or nothing.
  bool shield = false;
  const char* mark = nullptr;
  std::optional<toolkit::ui::Color> markTint;
};
PowerRingLook powerRingLook(ConnectLabelPhase phase, VpnStatusDesign design);

struct PowerRingProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  VpnStatusDesign design = VpnStatusDesign::gearC;
  std::optional<double> fitSize;
  bool compact = false;
  bool tight = false;
  // Held down now: drawn at 95 %.
  bool pressed = false;
  // The main action is available: drawn fully opaque, else at 42 %.
  bool enabled = true;
  // Presses are reported at all.
  bool tappable = true;
  std::function<void()> onPressDown;
  // The release of a press, and the remote's or keyboard's activation.
  std::function<void()> onPressed;
  std::function<void()> onPressCancel;
  // Told the natural side on every layout.
  std::function<void(double)> onNaturalSide;
  // A change of side has finished animating.
  std::function<void()> onSideSettled;
  toolkit::ui::FocusNodePtr focusNode;
  // The two-letter flag code of the service whose status the ring shows, for the ring art.
  std::optional<std::string> flagCode;
  // The arc design's status over the ring, for the ring's side (null for none).
  std::function<toolkit::ui::WidgetPtr(double)> arcStatus;
  // Read out by screen readers and shown by the TV focus.
  std::string semanticLabel;
};

class PowerRing final : public toolkit::ui::PropsWidget<PowerRing, toolkit::ui::StatelessWidget, PowerRingProps> {
 public:
  static constexpr const char* kFaceAsset = "assets/images/connect/connect_bg.png";
  static constexpr const char* kBusyBorderAsset = "assets/images/connect/do_connect_border.png";
  static constexpr const char* kIdleBorderAsset = "assets/images/connect/not_connect_border.png";
  static constexpr const char* kOnBorderAsset = "assets/images/connect/yes_connect_border.png";
  static constexpr const char* kMarkOffAsset = "assets/images/connect/connect_off.png";
  static constexpr const char* kMarkOnAsset = "assets/images/connect/connect_on.png";
  static constexpr double kPressedScale = 0.95;
  static constexpr double kDisabledOpacity = 0.42;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
