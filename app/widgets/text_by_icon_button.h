#pragma once

// TextByIconButton: a row of a leading view (or a 22 x 22 leading icon asset), a gap, the
// label and, at the far end, an optional 22 x 22 trailing icon asset, on a rounded filled and
// bordered background. An asset that fails to load leaves an empty 22 x 22 space.
//
//   TextByIconButton::create({.label = tr("share"), .onPressed = share,
//                             .leadingAsset = "assets/images/buttons/share.png", .height = 52})
//
// The label is centred without a trailing icon and start-aligned with one. A centred label is
// centred on the button: the leading slot (22 wide; a leading view is expected at that
// size) and the gap are balanced by as much room at the far end. With `fit` it
// does not wrap (at most two lines, only at explicit line breaks) and is scaled down to fit;
// without it the label wraps freely. Disabled (no onPressed): the background at 55 % and the
// label at 45 % of their colours' opacity. It takes the focus when first shown only in TV
// mode, only when enabled and only with tvAutofocus. Ring radius: half the height.
//
// ServerListReloadButton: the reload control of server lists (a turning refresh image).

#include <functional>
#include <optional>
#include <string>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TextByIconButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
  // None: as wide as its content allows.
  std::optional<double> width;
  double height = 56;
  double fontSize = 16;
  double gap = 12;
  std::optional<std::string> leadingAsset;
  // Shown instead of the leading asset when given.
  toolkit::ui::WidgetPtr leading;
  std::optional<std::string> trailingAsset;
  std::string fontFamily = KorvelPalette::kFontFamily;
  toolkit::ui::Color backgroundColor = KorvelPalette::accent;
  toolkit::ui::Color borderColor = toolkit::ui::Color(0x00000000);
  toolkit::ui::Color labelColor = KorvelPalette::white;
  bool tvAutofocus = false;
  bool fit = false;
  // A live-region announcement for readers (the reload button's "loading").
  std::optional<std::string> liveAnnouncement;
};

class TextByIconButton final
    : public toolkit::ui::PropsWidget<TextByIconButton, toolkit::ui::StatelessWidget, TextByIconButtonProps> {
 public:
  static constexpr double kIconSide = 22;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  bool enabled() const { return static_cast<bool>(props.onPressed); }
};

struct ServerListReloadButtonProps {
  toolkit::ui::KeyRef key;
  bool loading = false;
  // Unset: the text of "reload".
  std::optional<std::string> label;
  std::function<void()> onPressed;
  double height = 48;
};

// A TextByIconButton whose leading view is "assets/images/buttons/home/refresh.png" turning
// on its centre. While loading the action is withheld, the image turns (one turn per 900 ms)
// and the button announces the text of "loading" as a live region; when loading ends the
// image snaps back to its start angle.
class ServerListReloadButton final
    : public toolkit::ui::PropsWidget<ServerListReloadButton, toolkit::ui::StatefulWidget,
                                      ServerListReloadButtonProps> {
 public:
  static constexpr const char* kRefreshAsset = "assets/images/buttons/home/refresh.png";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// 210 without a label, 260 with one, times the text scale, clamped to 210 ..
// max(210, screen width - 32).
double serverListReloadButtonWidth(bool hasLabel, double textScale, double screenWidth);

}  // namespace korvel::app
