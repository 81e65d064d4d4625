// The hero card: the link's kind (x2 or 1x) and device count, the import, copy and QR
// controls, and the inline QR panel.

#include <utility>

#include "app/pages/rire_connect/view/rire_connect_view.h"
#include "app/pages/rire_connect/view/rire_view_kit.h"
#include "app/pages/rire_connect/view/rire_view_values.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::rire_connect {

ui::WidgetPtr buildHeroProfileCard(Page& page, const RireSubLink& link, bool compact, bool wide,
                                   bool hideSubtitleWhenQrOpen) {
  const bool x2 = link.multiRouteX2;
  const toolkit::l10n::Args devices{{"used", std::to_string(link.hwidUsed)}, {"limit", std::to_string(link.hwidLimit)}};
  ui::WidgetList children;
  children.push_back(ui::Wrap::create(
      {.spacing = 8,
       .runSpacing = 6,
       .children = {x2 ? pill(key("rire-badge-x2-active"), page.text("rire_x2_active_badge"), Colors::green, AppIcons::bolt)
                       : pill(key("rire-badge-1x-active"), page.text("rire_1x_active_badge"), Colors::blue, AppIcons::shield),
                    pill(key("rire-hero-hwid-pill"), page.text("rire_devices_hwid_badge", devices), Colors::muted, AppIcons::devices)}}));
  children.push_back(gap(12));
  children.push_back(label(page.text(x2 ? "rire_hero_title_x2" : "rire_hero_title_1x"),
                           style(wide ? 26 : (compact ? 19 : 21), Colors::text, ui::FontWeight::w700), key("rire-hero-title")));
  if (!(hideSubtitleWhenQrOpen && page._qrOpen)) {
    children.push_back(gap(6));
    children.push_back(label(page.text(x2 ? "rire_hero_subtitle_x2" : "rire_hero_subtitle_1x"), style(14, Colors::muted),
                             key("rire-hero-subtitle")));
  }
  children.push_back(gap(compact ? 14 : 18));
  children.push_back(filledButton(key("rire-import-button"), AppIcons::bolt, page.text("rire_import_cta"),
                                  page.action([link](Page& p) { p._importToRire(link); })));
  children.push_back(gap(10));
  const bool open = page._qrOpen;
  children.push_back(ui::Row::create(
      {.children = {ui::Expanded::create({.child = secondaryButton(key("rire-copy-link-button"),
                                                                   ui::Icon::create({.icon = AppIcons::contentCopy, .size = 18, .color = Colors::text}),
                                                                   page.text("rire_copy_link"), compact, false,
                                                                   page.action([link](Page& p) { p._copyRireLink(link); }))}),
                    hgap(10),
                    ui::Expanded::create({.child = secondaryButton(
                                              key("rire-qr-toggle-button"),
                                              ui::Icon::create({.icon = open ? AppIcons::keyboardArrowUp : AppIcons::qrCode,
                                                                .size = 18,
                                                                .color = open ? Colors::accentTeal : Colors::text}),
                                              page.text(open ? "rire_qr_hide" : "rire_qr_toggle"), compact, open,
                                              page.action([](Page& p) { p._toggleQr(); }))})}}));
  if (open) {
    children.push_back(gap(12));
    children.push_back(buildInlineQrPanel(link, compact));
  }
  return card(key("rire-hero-card"), compact, std::move(children), x2 ? Colors::accentTeal : Colors::border);
}

ui::WidgetPtr buildInlineQrPanel(const RireSubLink& link, bool compact) {
  const std::string payload = link.rireDeeplink.empty() ? link.rireUrl : link.rireDeeplink;
  const std::string url = link.rireUrl;
  return ui::LayoutBuilder::create(
      {.key = key("rire-qr-panel"),
       .builder = [payload, url, compact](ui::BuildContext& context, const ui::BoxConstraints& c) -> ui::WidgetPtr {
         const double side = rireQrSide(c.maxWidth, compact);
         return ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::center,
              .children = {
                  ui::Container::create({.padding = ui::EdgeInsets::all(8),
                                         .decoration = ui::BoxDecoration{.color = ui::Color(0xFFFFFFFF),
                                                                         .borderRadius = ui::BorderRadius::circular(12)},
                                         .child = QrCodeView::create({.key = key("rire-qr-image"), .data = payload, .size = side})}),
                  gap(10),
                  ui::Text::create({.key = key("rire-qr-hint"),
                                    .data = ui::Localizations::of(context).tr("rire_qr_hint"),
                                    .style = style(13, Colors::muted),
                                    .textAlign = ui::TextAlign::center}),
                  gap(8),
                  ui::Container::create(
                      {.padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 8}),
                       .decoration = ui::BoxDecoration{.color = ui::Color(0x14FFFFFF), .borderRadius = ui::BorderRadius::circular(10)},
                       .child = ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::link, .size = 16, .color = Colors::muted}),
                                                              hgap(6),
                                                              ui::Expanded::create({.child = label(url, style(12, Colors::muted),
                                                                                                   key("rire-qr-link-text"), 1)})}})})}});
       }});
}

}  // namespace korvel::app::rire_connect
