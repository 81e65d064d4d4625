#pragma once

// The small views every free-tier offer is built from: a panel and a chip for its facts, the
// filled and the outlined offer button, and the pair of buttons shown once the free period
// has ended. They hold no state; each shows what it is given and runs the actions it is
// given.
//
//   FreePanel::create({.children = {FreeChip::create({.text = "10 Mbit/s"}), body}})
//   FreePrimaryAction::create({.label = tr("free_action_try_personal"), .onPressed = buy,
//                              .color = KorvelPalette::accentFace})
//   FreeHomeContinueButton::create({.onShared = shared, .onPersonal = personal})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// A text of the offers, in "Raleway" at the size, colour and weight given.
toolkit::ui::WidgetPtr freeText(const std::string& value, double size, toolkit::ui::Color color,
                                toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400);

struct FreePanelProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetList children;
  // None: the app's dark panel colour.
  std::optional<toolkit::ui::Color> background;
};

// A card (radius 16, a 1-pixel border, inner spacing 16) with its children top to bottom,
// aligned to the start, each followed by 10 pixels.
class FreePanel final : public toolkit::ui::PropsWidget<FreePanel, toolkit::ui::StatelessWidget, FreePanelProps> {
 public:
  static constexpr double kRadius = 16;
  static constexpr double kInset = 16;
  static constexpr double kGap = 10;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeChipProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

// The text in 11-point type inside a small chip (radius 7).
class FreeChip final : public toolkit::ui::PropsWidget<FreeChip, toolkit::ui::StatelessWidget, FreeChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeActionProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
  toolkit::ui::Color color;
  std::optional<toolkit::ui::IconData> icon;
  // Narrow inner spacing and the label scaled down to one line.
  bool compact = false;
};

// A filled button in the colour with a white bold label, at least 44 high, in the TV focus
// ring; the icon (18) stands before the label.
class FreePrimaryAction final
    : public toolkit::ui::PropsWidget<FreePrimaryAction, toolkit::ui::StatelessWidget, FreeActionProps> {
 public:
  static constexpr double kMinHeight = 44;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The same shape outlined: label and icon in the colour, the border in it at half opacity.
class FreeOutlineAction final
    : public toolkit::ui::PropsWidget<FreeOutlineAction, toolkit::ui::StatelessWidget, FreeActionProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeHomeContinueButtonProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onShared;
  std::function<void()> onPersonal;
};

// After the free period: one row of two equal buttons 8 apart, 44 high: filled
// "free_home_ended_cta" (key "free-home-continue-shared") and outlined
// "free_action_try_personal" (key "free-home-continue-personal").
class FreeHomeContinueButton final
    : public toolkit::ui::PropsWidget<FreeHomeContinueButton, toolkit::ui::StatelessWidget,
                                      FreeHomeContinueButtonProps> {
 public:
  static constexpr const char* kSharedKey = "free-home-continue-shared";
  static constexpr const char* kPersonalKey = "free-home-continue-personal";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
