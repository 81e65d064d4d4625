#pragma once

// AltTile: one of the two equal tiles under the sign-in form (QR code, approval on another
// device): an icon of 26 above a label of at most two lines, at least 78 high. While it is
// pressed or holds the keyboard focus it is drawn highlighted (a tinted fill and a stronger
// border), the change animating over 200 ms. Enter and Space press it like a tap.
//
//   AltTile::create({.key = key("login_qr_button"), .icon = AppIcons::qrCode,
//                    .iconColor = KorvelPalette::accent, .label = tr("login_qr_button"),
//                    .onTap = [this] { _signInWithQr(); }})

#include <functional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct AltTileProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  toolkit::ui::Color iconColor;
  std::string label;
  std::function<void()> onTap;
};

class AltTile final : public toolkit::ui::PropsWidget<AltTile, toolkit::ui::StatefulWidget, AltTileProps> {
 public:
  static constexpr double kIconSize = 26;
  static constexpr double kMinHeight = 78;
  static constexpr time::Duration kHighlightDuration = std::chrono::milliseconds(200);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
