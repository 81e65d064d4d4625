#pragma once

// The look of the server operations' buttons: a full-width icon button in the page's dark
// blue (or, for the destructive ones, a dark red fill with a lighter red border), replaced
// by a loading indicator while its operation runs; and the red error line above a delete
// button.
//
//   serverActionButton({.key = "quick-redeploy-button", .label = page.text("quick_redeploy_button"),
//                       .asset = kOffAsset, .loading = page.redeploying, .onPressed = start})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr const char* kLocationAsset = "assets/images/buttons/server_settings/location.png";
inline constexpr const char* kConnectivityAsset = "assets/images/buttons/server_settings/connectivity.png";
inline constexpr const char* kOffAsset = "assets/images/buttons/server_settings/off.png";
inline constexpr const char* kRestartAsset = "assets/images/buttons/server_settings/restart.png";
inline constexpr const char* kDownloadAsset = "assets/images/buttons/server_settings/download.png";

inline constexpr toolkit::ui::Color kActionFill{0xFF14244A};
inline constexpr toolkit::ui::Color kActionBorder{0xFF23386B};
inline constexpr toolkit::ui::Color kDangerFill{0xFF5A1620};
inline constexpr toolkit::ui::Color kDangerBorder{0xFF8A2A36};
// The failure texts of the operations (light red) and a confirmed success (green).
inline constexpr toolkit::ui::Color kFailureText{0xFFFF8A8A};
inline constexpr toolkit::ui::Color kSuccessText{0xFF4CD08A};
inline constexpr toolkit::ui::Color kNeutralText{0xFF8FA3C8};

struct ServerActionButton {
  // Empty: no key.
  std::string key;
  std::string label;
  std::string asset;
  bool danger = false;
  // A loading indicator in place of the button.
  bool loading = false;
  // Null: disabled.
  std::function<void()> onPressed;
};

toolkit::ui::WidgetPtr serverActionButton(ServerActionButton button);

// A centred line of text in `color` (with `key` when given).
toolkit::ui::WidgetPtr serverStatusLine(const std::string& key, const std::string& text, toolkit::ui::Color color);

// The widgets one under the other with `gap` between them, nulls left out.
toolkit::ui::WidgetPtr serverActionColumn(toolkit::ui::WidgetList children, double gap = 12);

}  // namespace korvel::app
