#pragma once

// The screen parts the approval screens share (the login approval wait page, the device
// link page, the QR sign-in page): the page frame, the circular status mark, the two button
// styles, the text style, the colours that carry a stage's meaning and the icons.
//
//   ApprovalPageFrame::create({.onBack = [this] { withPassword(); }, .child = content})
//   ApprovalLogoMark::create({.icon = ApprovalIcons::phoneLock, .color = ApprovalColors::accent})
//   ApprovalPrimaryButton::create({.key = k, .label = texts.tr("close"), .onPressed = close})
//   ApprovalGhostButton::create({.key = k, .label = ..., .onPressed = ..., .danger = true})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

namespace ApprovalColors {
// Waiting, expired, primary buttons.
inline constexpr toolkit::ui::Color accent{0xFF3D7BFF};
// Approved.
inline constexpr toolkit::ui::Color success{0xFF2EBD73};
// Denied, failed, danger buttons.
inline constexpr toolkit::ui::Color danger{0xFFE5484D};
// The icon of neutral marks.
inline constexpr toolkit::ui::Color violet{0xFFA58BFF};
inline constexpr toolkit::ui::Color white{0xFFFFFFFF};
inline constexpr toolkit::ui::Color muted{0xFF8A97B3};
inline constexpr toolkit::ui::Color card{0xFF141E33};
}  // namespace ApprovalColors

// Glyphs of the icon font.
namespace ApprovalIcons {
inline const toolkit::ui::IconData phoneLock{0xe0dc};
inline const toolkit::ui::IconData timerOff{0xe426};
inline const toolkit::ui::IconData blocked{0xe14b};
inline const toolkit::ui::IconData noNetwork{0xe1da};
inline const toolkit::ui::IconData check{0xe5ca};
inline const toolkit::ui::IconData checkCircle{0xe86c};
inline const toolkit::ui::IconData bell{0xe7f4};
inline const toolkit::ui::IconData tv{0xe333};
inline const toolkit::ui::IconData lock{0xe897};
inline const toolkit::ui::IconData linkOff{0xe16f};
inline const toolkit::ui::IconData warning{0xe002};
}  // namespace ApprovalIcons

// The text style of the approval screens: the app's family with its fallbacks.
toolkit::ui::TextStyle approvalText(double size, toolkit::ui::Color color = ApprovalColors::white,
                                    toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                    std::optional<double> height = std::nullopt,
                                    std::optional<double> letterSpacing = std::nullopt);

struct ApprovalPageFrameProps {
  toolkit::ui::KeyRef key;
  // The top bar's leading control: a back arrow, or a close cross when `closeIcon`.
  std::function<void()> onBack;
  bool closeIcon = false;
  toolkit::ui::WidgetPtr child;
};

// The top bar with its leading control and no automatic back button; below it the content
// scrolls in a centred column of limited width, over the simple page background.
class ApprovalPageFrame final
    : public toolkit::ui::PropsWidget<ApprovalPageFrame, toolkit::ui::StatelessWidget, ApprovalPageFrameProps> {
 public:
  static constexpr double kMaxWidth = 440;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct ApprovalLogoMarkProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  toolkit::ui::Color color = ApprovalColors::accent;
};

// A circle tinted and outlined in the colour, with the icon: in the colour for danger and
// success, in violet otherwise.
class ApprovalLogoMark final
    : public toolkit::ui::PropsWidget<ApprovalLogoMark, toolkit::ui::StatelessWidget, ApprovalLogoMarkProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct ApprovalButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  // None: disabled.
  std::function<void()> onPressed;
  // The ghost button's danger form: a red outline and a bold red label.
  bool danger = false;
};

// Full width, filled with the accent (dimmed when disabled), bold label.
class ApprovalPrimaryButton final
    : public toolkit::ui::PropsWidget<ApprovalPrimaryButton, toolkit::ui::StatelessWidget, ApprovalButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Full width, outlined, muted label.
class ApprovalGhostButton final
    : public toolkit::ui::PropsWidget<ApprovalGhostButton, toolkit::ui::StatelessWidget, ApprovalButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
