// The settings page's three groups of entries: the app (notifications, language, tray), the
// VPN (kill switch, local DNS, ad-block DNS, outside client, TV consoles, battery saver,
// command-line control, Draxo diagnostic mode) and help (support, update, about). Whether
// an entry shows depends only on sign-in, the platform, TV mode, the business state and the
// server's outside-client switch.

#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/pages/settings/about/about_page.h"
#include "app/pages/settings/change_language/change_language_page.h"
#include "app/pages/settings/kill_switch/kill_switch_page.h"
#include "app/pages/settings/local_dns/local_dns_page.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "app/pages/settings/tv_consoles/tv_consoles_page.h"
#include "app/pages/settings_page/labels/settings_labels.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/pages/settings_page/view/settings_page_keys.h"
#include "app/pages/support/support_page.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/tray/desktop_tray.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/text_by_icon_tile.h"
#include "app/widgets/update/update_settings_tile.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
namespace keys = settings_page_keys;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr badge(const ui::IconData& icon, ui::Color color = SettingsColors::blue) {
  return SettingsIconBadge::create({.icon = icon, .color = color});
}

// A tap handler that runs `action` on the page while it is still shown.
template <class Action>
std::function<void()> onPage(const std::weak_ptr<ui::StateBase>& weak, Action action) {
  return [weak, action] {
    std::shared_ptr<ui::StateBase> page = weak.lock();
    if (page && page->mounted()) action(static_cast<SettingsPageState*>(page.get())->self());
  };
}

}  // namespace

ui::WidgetPtr SettingsPageState::_appGroup(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetList entries;
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kNotifications),
       .title = texts.tr("notifications_settings_title"),
       .subtitle = texts.tr("notifications_settings_subtitle"),
       .onPressed = onPage(weak, [](Self s) { _openNotifications(s).ignore(); }),
       .leadingBadge = badge(AppIcons::bell),
       .trailing = SettingsTrailingPillWithChevron::create(
           {.key = key(keys::kNotificationsPill),
            .text = texts.tr(_notificationsEnabled ? "settings_badge_on" : "settings_badge_off"),
            .highlighted = _notificationsEnabled})}));
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kLanguage),
       .title = texts.tr("change_language"),
       .subtitle = texts.tr("change_language_subtitle"),
       .onPressed = onPage(weak, [](Self s) { s->_open(ChangeLanguagePage::kRouteName, ChangeLanguagePage::create({})); }),
       .leadingBadge = badge(AppIcons::language),
       .trailing = SettingsTrailingPillWithChevron::create(
           {.key = key(keys::kLanguagePill), .text = currentLanguageLabel(texts.languageCode()), .highlighted = false})}));
  if (DesktopTray::supported()) {
    entries.push_back(TextByIconTile::create(
        {.key = key(keys::kTray),
         .title = texts.tr("tray_settings"),
         .subtitle = texts.tr("tray_settings_subtitle"),
         .onPressed = onPage(weak, [](Self s) { s->_open(DesktopTrayPage::kRouteName, DesktopTrayPage::create({})); }),
         .leadingBadge = badge(AppIcons::desktopWindows),
         .trailingArrow = true}));
  }
  return SettingsGroupCard::create({.children = std::move(entries)});
}

ui::WidgetPtr SettingsPageState::_vpnGroup(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetList entries;
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kKillSwitch),
       .title = texts.tr("kill_switch_nav_title"),
       .subtitle = texts.tr("kill_switch_nav_subtitle_no_block"),
       .onPressed = onPage(weak, [](Self s) { s->_open(KillSwitchPage::kRouteName, KillSwitchPage::create({})); }),
       .leadingBadge = badge(AppIcons::shield),
       .trailingArrow = true}));
  if (MyAPI::hasAccessToken()) {
    entries.push_back(TextByIconTile::create(
        {.key = key(keys::kLocalDns),
         .title = texts.tr("local_dns_title"),
         .subtitle = texts.tr("local_dns_rules"),
         .onPressed = onPage(weak, [](Self s) { s->_open(LocalDnsPage::kRouteName, LocalDnsPage::create({})); }),
         .leadingBadge = badge(AppIcons::server)}));
  }
  entries.push_back(SettingsSwitchTile::create(
      {.key = key(keys::kAdBlockDns),
       .icon = AppIcons::shield,
       .title = texts.tr("adblock_dns_title"),
       .subtitle = texts.tr("adblock_dns_description"),
       .switchKey = key(keys::kAdBlockDnsToggle),
       .value = _adBlockDnsEnabled,
       .onChanged = [weak](bool on) {
         std::shared_ptr<ui::StateBase> page = weak.lock();
         if (page && page->mounted()) _onAdBlockDnsChanged(static_cast<SettingsPageState*>(page.get())->self(), on).ignore();
       }}));
  if (RireConnectPolicy::instance().isEnabled()) {
    entries.push_back(TextByIconTile::create(
        {.key = key(keys::kRireConnect),
         .title = texts.tr("rire_settings_nav_title"),
         .subtitle = texts.tr("rire_settings_nav_subtitle"),
         .onPressed = onPage(weak,
                             [](Self s) {
                               s->_open(RireConnectPage::kRouteName, RireConnectPage::create({}));
                             }),
         .leadingBadge = badge(AppIcons::link),
         .trailingArrow = true}));
  }
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kTvConsoles),
       .title = texts.tr("tv_consoles_nav_title"),
       .subtitle = texts.tr("tv_consoles_nav_subtitle"),
       .onPressed = onPage(weak, [](Self s) { s->_open(TvConsolesPage::kRouteName, TvConsolesPage::create({})); }),
       .leadingBadge = badge(AppIcons::tv),
       .trailingArrow = true}));
  if (SettingsPage::batterySaverOffered() && _batterySaver) entries.push_back(_batterySaver->entry());
  entries.push_back(SettingsSwitchTile::create(
      {.key = key(keys::kCliControl),
       .icon = AppIcons::terminal,
       .title = texts.tr("cli_control_title"),
       .subtitle = texts.tr("cli_control_description"),
       .switchKey = key(keys::kCliControlToggle),
       .value = _cliControlEnabled,
       .onChanged = [weak](bool on) {
         std::shared_ptr<ui::StateBase> page = weak.lock();
         if (page && page->mounted())
           _onWindowsCliControlChanged(static_cast<SettingsPageState*>(page.get())->self(), on).ignore();
       }}));
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kDraxoDiagnostics),
       .title = texts.tr("draxo_diagnostic"),
       .subtitle = texts.tr("draxo_diagnostic_subtitle"),
       .onPressed = onPage(weak, [](Self s) { _showDraxoDiagnostics(s).ignore(); }),
       .leadingBadge = badge(AppIcons::bugReport),
       .trailing = SettingsTrailingPillWithChevron::create({.key = key(keys::kDraxoModePill),
                                                            .text = draxoModeBadgeLabel(_draxoDiagnosticMode),
                                                            .highlighted = draxoModeHighlighted(_draxoDiagnosticMode)})}));
  return SettingsGroupCard::create({.children = std::move(entries)});
}

ui::WidgetPtr SettingsPageState::_helpGroup(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetList entries;
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kSupport),
       .title = texts.tr("support_title"),
       .subtitle = texts.tr("support_settings_subtitle"),
       .onPressed = onPage(weak,
                           [](Self s) {
                             s->_open(SupportPage::kRouteName,
                                      SupportPage::create({.source = SupportSource::appSupport,
                                                           .text = "",
                                                           .category = SupportCategory::connection}));
                           }),
       .leadingBadge = badge(AppIcons::supportAgent),
       .trailingArrow = true}));
  if (!TvDevice::isOn()) {
    entries.push_back(UpdateSettingsTile::create({.leadingBadge = SettingsIconBadge::create(
                                                      {.icon = AppIcons::systemUpdate,
                                                       .color = SettingsColors::blue,
                                                       .boxSize = 34,
                                                       .iconSize = 18})}));
  }
  const std::string& version = ClientIdentity::version();
  const std::string versionBadge = aboutAppVersionBadge(version);
  entries.push_back(TextByIconTile::create(
      {.key = key(keys::kAbout),
       .title = texts.tr("about_app"),
       .subtitle = aboutAppSubtitle(texts, version),
       .onPressed = onPage(weak, [](Self s) { s->_open(AboutPage::kRouteName, AboutPage::create({})); }),
       .leadingBadge = badge(ui::Icons::info),
       .trailing = versionBadge.empty() ? nullptr
                                        : SettingsTrailingPillWithChevron::create(
                                              {.key = key(keys::kAboutPill), .text = versionBadge, .highlighted = false}),
       .trailingArrow = true}));
  return SettingsGroupCard::create({.children = std::move(entries)});
}

}  // namespace korvel::app::detail
