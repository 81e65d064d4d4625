#pragma once

// The app's text and icon buttons. Every one is wrapped in the TV focus ring (the radius is
// each class's kRingRadius, or half the height), which shows while the button holds the
// keyboard or remote focus. A button whose onPressed is empty is shown disabled and cannot be
// pressed, except the two primary buttons, which are always enabled.
//
// The two primary buttons record each press as the diagnostic event "ui_action" (action
// "activate", control "primary_text_button" / "primary_icon_button") before running the
// action (UiDiagnostics).
//
//   PrimaryTextButton::create({.label = tr("continue"), .onPressed = next})    // 320 x 56
//   PrimaryIconButton::create({.icon = Icons::arrowBack, .onPressed = back})
//   SecondaryTextButton::create({.label = tr("cancel"), .onPressed = cancel})  // muted, regular
//   TriplyTextButton::create({.label = tr("retry"), .onPressed = retry})       // accent, bold
//   UnderTextButton::create({.label = tr("terms"), .onPressed = openTerms})    // 12, underlined

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PrimaryTextButtonProps {
  toolkit::ui::KeyRef key;
  // Shown upper-cased, on one line, scaled down to fit.
  std::string label;
  std::function<void()> onPressed;
  double width = 320;
  double height = 56;
  double fontSize = 16;
};

class PrimaryTextButton final
    : public toolkit::ui::PropsWidget<PrimaryTextButton, toolkit::ui::StatelessWidget, PrimaryTextButtonProps> {
 public:
  static constexpr const char* kControlName = "primary_text_button";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct PrimaryIconButtonProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::function<void()> onPressed;
  // Localised tooltip and reader label (empty: none).
  std::string tooltip;
};

// A circular button with a 22-unit white icon: the back or close control of a top bar.
class PrimaryIconButton final
    : public toolkit::ui::PropsWidget<PrimaryIconButton, toolkit::ui::StatelessWidget, PrimaryIconButtonProps> {
 public:
  static constexpr const char* kControlName = "primary_icon_button";
  static constexpr double kRingRadius = 24;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct PlainTextButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
};

class SecondaryTextButton final
    : public toolkit::ui::PropsWidget<SecondaryTextButton, toolkit::ui::StatelessWidget, PlainTextButtonProps> {
 public:
  static constexpr double kRingRadius = 18;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class TriplyTextButton final
    : public toolkit::ui::PropsWidget<TriplyTextButton, toolkit::ui::StatelessWidget, PlainTextButtonProps> {
 public:
  static constexpr double kRingRadius = 18;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// A small link-like button: 12-unit underlined label, ellipsised, no minimum tap size.
class UnderTextButton final
    : public toolkit::ui::PropsWidget<UnderTextButton, toolkit::ui::StatelessWidget, PlainTextButtonProps> {
 public:
  static constexpr double kRingRadius = 8;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
