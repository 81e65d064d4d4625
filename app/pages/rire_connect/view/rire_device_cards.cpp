// The devices card with one row per bound device and its unlink control, and the security
// card with the link rotation and the compatibility note.

#include <utility>

#include "app/pages/rire_connect/view/rire_connect_view.h"
#include "app/pages/rire_connect/view/rire_view_kit.h"
#include "app/pages/rire_connect/view/rire_view_values.h"
#include "app/widgets/app_icons.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::rire_connect {

namespace {

ui::IconData deviceIcon(const std::string& os) {
  switch (rireDeviceKind(os)) {
    case RireDeviceKind::phone:
      return Glyphs::phoneIphone;
    case RireDeviceKind::tablet:
      return Glyphs::tablet;
    case RireDeviceKind::smartphone:
      return Glyphs::smartphone;
    case RireDeviceKind::television:
      return AppIcons::tv;
    case RireDeviceKind::laptop:
      return Glyphs::laptop;
    case RireDeviceKind::other:
      break;
  }
  return Glyphs::devicesOther;
}

ui::WidgetPtr smallSpinner(ui::KeyRef k) {
  return ui::CircularProgressIndicator::create({.key = std::move(k), .color = Colors::muted, .strokeWidth = 2, .size = 18});
}

}  // namespace

ui::WidgetPtr buildDevicesCard(Page& page, const RireSubLink& link, bool compact) {
  ui::WidgetList children{ui::Row::create(
      {.children = {ui::Icon::create({.icon = AppIcons::devices, .size = 20, .color = Colors::blue}), hgap(8),
                    ui::Expanded::create({.child = label(page.text("rire_devices_title"), style(16, Colors::text, ui::FontWeight::w700))}),
                    pill(key("rire-devices-hwid-counter"),
                         page.text("rire_devices_hwid_badge", {{"used", std::to_string(link.hwidUsed)}, {"limit", std::to_string(link.hwidLimit)}}),
                         Colors::blue)}})};
  children.push_back(gap(compact ? 10 : 14));
  if (link.devices.empty()) {
    children.push_back(label(page.text("rire_devices_empty"), style(14, Colors::muted), key("rire-devices-empty")));
  }
  for (std::size_t i = 0; i < link.devices.size(); ++i) {
    if (i > 0) children.push_back(gap(8));
    children.push_back(buildDeviceRow(page, link, link.devices[i], compact));
  }
  return card(key("rire-devices-card"), compact, std::move(children));
}

ui::WidgetPtr buildDeviceRow(Page& page, const RireSubLink& link, const RireHwidDevice& device, bool compact) {
  const std::string id = std::to_string(device.id);
  std::string subtitle = device.osLabel();
  const std::string seen = rireLastSeenText(device.lastSeenAt, page.languageCode());
  if (!seen.empty()) {
    if (!subtitle.empty()) subtitle += " \u00B7 ";
    subtitle += page.text("rire_device_last_seen", {{"date", seen}});
  }
  ui::WidgetList lines{label(device.displayTitle(), style(14, Colors::text, ui::FontWeight::w600), key("rire-device-title-" + id), 1)};
  if (!subtitle.empty()) {
    lines.push_back(gap(2));
    lines.push_back(label(subtitle, style(12, Colors::muted), key("rire-device-subtitle-" + id), 1));
  }
  ui::WidgetPtr end;
  if (page._removingDeviceId == device.id) {
    end = ui::SizedBox::create({.width = 40, .height = 40, .child = ui::Center::create({.child = smallSpinner(key("rire-removing-device-" + id))})});
  } else {
    end = ui::IconButton::create({.key = key("rire-unlink-device-" + id),
                                  .icon = AppIcons::linkOff,
                                  .onPressed = page.action([link, device](Page& p) { p._removeDevice(link, device); }),
                                  .iconSize = 20,
                                  .color = Colors::red,
                                  .tooltip = page.text("rire_device_unlink_tooltip")});
  }
  return ui::Container::create(
      {.key = key("rire-device-row-" + id),
       .padding = ui::EdgeInsets::symmetric({.horizontal = compact ? 10.0 : 12.0, .vertical = compact ? 8.0 : 10.0}),
       .decoration = ui::BoxDecoration{.color = ui::Color(0x0DFFFFFF), .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create({.children = {ui::Icon::create({.key = key("rire-device-icon-" + id), .icon = deviceIcon(device.deviceOs), .size = 22, .color = Colors::muted}),
                                              hgap(12),
                                              ui::Expanded::create({.child = ui::Column::create(
                                                                        {.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(lines)})}),
                                              hgap(8), std::move(end)}})});
}

ui::WidgetPtr buildRotateAndCompatibilityCard(Page& page, const RireSubLink& link, bool compact) {
  ui::WidgetPtr leading = page._rotating ? smallSpinner(key("rire-rotating"))
                                         : ui::Icon::create({.icon = Glyphs::refresh, .size = 18, .color = Colors::text});
  std::function<void()> rotate;
  if (!page._rotating) rotate = page.action([link](Page& p) { p._rotateLink(link); });
  return card(key("rire-security-card"), compact,
              {ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                .children = {ui::Icon::create({.icon = Glyphs::key, .size = 20, .color = Colors::muted}), hgap(10),
                                             ui::Expanded::create({.child = label(page.text("rire_rotate_hint"), style(14))})}}),
               gap(compact ? 10 : 14),
               ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                  .child = secondaryButton(key("rire-rotate-link-button"), std::move(leading), page.text("rire_rotate_link"),
                                                           compact, false, std::move(rotate))}),
               gap(10), label(page.text("rire_compatibility_note"), style(12, Colors::muted), key("rire-compatibility-note"))});
}

}  // namespace korvel::app::rire_connect
