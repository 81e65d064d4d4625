// The shortcuts into the account's features: signed in, three rows of two large tiles with
// pills; signed out, one group card with the outside-server and gifts entries.

#include "app/models/active_service.h"
#include "app/pages/outside_server_import/external_server_import_page.h"
#include "app/pages/recurring_subscription/recurring_subscription_page.h"
#include "app/pages/service_history/service_history_page.h"
#include "app/pages/settings/devices/devices_page.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/sharing/sharing_page.h"
#include "app/pages/settings_page/labels/settings_labels.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/pages/settings_page/view/settings_page_keys.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/text_by_icon_tile.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
namespace keys = settings_page_keys;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr tileRow(ui::WidgetPtr start, ui::WidgetPtr end) {
  return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                          .children = {ui::Expanded::create({.child = std::move(start)}),
                                       ui::SizedBox::create({.width = 10}),
                                       ui::Expanded::create({.child = std::move(end)})}});
}

ui::WidgetPtr badge(const ui::IconData& icon, ui::Color color) {
  return SettingsIconBadge::create({.icon = icon, .color = color});
}

}  // namespace

ui::WidgetPtr SettingsPageState::_shortcuts(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // Opens a page that the settings page awaits nothing from.
  auto opener = [weak](const char* routeName, std::function<ui::WidgetPtr()> make) {
    return [weak, routeName, make] {
      std::shared_ptr<ui::StateBase> page = weak.lock();
      if (page && page->mounted()) static_cast<SettingsPageState*>(page.get())->_open(routeName, make());
    };
  };
  auto gifts = [weak] {
    std::shared_ptr<ui::StateBase> page = weak.lock();
    if (page && page->mounted()) _openGifts(static_cast<SettingsPageState*>(page.get())->self(), "settings").ignore();
  };
  auto externalServer = opener(ExternalServerImportPage::kRouteName, [] { return ExternalServerImportPage::create({}); });

  if (!MyAPI::hasAccessToken()) {
    return SettingsGroupCard::create(
        {.children = {TextByIconTile::create({.key = key(keys::kExternalServer),
                                              .title = texts.tr("external_server_title"),
                                              .subtitle = texts.tr("external_server_subtitle"),
                                              .onPressed = externalServer,
                                              .leadingBadge = badge(AppIcons::server, SettingsColors::blue),
                                              .trailingArrow = true}),
                      TextByIconTile::create({.key = key(keys::kGifts),
                                              .title = texts.tr("gift_hub_title"),
                                              .subtitle = texts.tr("gift_hub_subtitle"),
                                              .onPressed = gifts,
                                              .leadingBadge = badge(AppIcons::cardGiftcard, SettingsColors::amber),
                                              .trailingArrow = true})}});
  }

  const std::shared_ptr<const ActiveServiceList> cached =
      ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  const std::size_t services = cached ? cached->size() : 0;
  auto tile = [&](const char* k, const ui::IconData& icon, ui::Color color, std::string pill, bool highlighted,
                  const char* title, const char* subtitle, std::function<void()> onTap) {
    return SettingsBentoTile::create({.key = key(k),
                                      .icon = icon,
                                      .color = color,
                                      .pillText = std::move(pill),
                                      .pillHighlighted = highlighted,
                                      .title = texts.tr(title),
                                      .subtitle = texts.tr(subtitle),
                                      .onTap = std::move(onTap)});
  };
  return ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {
           tileRow(tile(keys::kSubscriptions, AppIcons::autorenew, SettingsColors::green,
                        subscriptionsBadgeLabel(texts, services), true, "recurring_settings_title",
                        "recurring_settings_subtitle",
                        opener(RecurringSubscriptionPage::kRouteName,
                               [] { return RecurringSubscriptionPage::create({.returnToRenewal = false}); })),
                   tile(keys::kServiceHistory, AppIcons::history, SettingsColors::blue,
                        texts.tr("settings_badge_history"), false, "service_history_title", "service_history_subtitle",
                        opener(ServiceHistoryPage::kRouteName, [] { return ServiceHistoryPage::create({}); }))),
           ui::SizedBox::create({.height = 10}),
           tileRow(tile(keys::kSharing, AppIcons::share, SettingsColors::blue, texts.tr("settings_badge_sharing"), false,
                        "share_nav_title", "share_nav_subtitle",
                        opener(SharingPage::kRouteName, [] { return SharingPage::create({.incoming = false}); })),
                   tile(keys::kDevices, AppIcons::devices, SettingsColors::blue, texts.tr("settings_badge_devices"),
                        false, "devices_nav_title", "devices_nav_subtitle",
                        opener(DevicesPage::kRouteName, [] { return DevicesPage::create({}); }))),
           ui::SizedBox::create({.height = 10}),
           tileRow(tile(keys::kExternalServer, AppIcons::server, SettingsColors::blue,
                        texts.tr("settings_badge_external_vpn"), false, "external_server_title",
                        "external_server_subtitle", externalServer),
                   tile(keys::kReferral, AppIcons::groupAdd, SettingsColors::amber, texts.tr("settings_badge_referral"),
                        false, "referral_settings_entry", "referral_settings_subtitle",
                        opener(ReferralPage::kRouteName, [] { return ReferralPage::create({}); })))}});
}

}  // namespace korvel::app::detail
