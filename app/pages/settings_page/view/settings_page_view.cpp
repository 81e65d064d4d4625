// The settings page from top to bottom: the top bar, then in one scrolling column the
// account block (or the sign-in button), the gift entry, the error line, the shortcuts, the
// app, VPN and help groups and, signed in, the account deletion button.

#include "app/features/gifts/gift_account_entry.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/pages/settings_page/view/settings_page_keys.h"
#include "app/services/api/my_api.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
namespace keys = settings_page_keys;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

ui::WidgetPtr SettingsPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool signedIn = MyAPI::hasAccessToken();
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto withPage = [weak](auto action) {
    return [weak, action] {
      std::shared_ptr<ui::StateBase> page = weak.lock();
      if (page && page->mounted()) action(static_cast<SettingsPageState*>(page.get())->self());
    };
  };

  ui::WidgetList body;
  if (signedIn) {
    body.push_back(_accountBlock(context));
    body.push_back(ui::SizedBox::create({.height = 12}));
    // The scrolling column already insets every card by 16 from the window's sides: the gift
    // card adds no inset of its own, so that it lines up with the account card and the tiles.
    body.push_back(GiftAccountEntry::create(
        {.onTap = withPage([](Self s) { _openGifts(s, "account").ignore(); }), .inAccount = true, .horizontalPadding = 0}));
  } else {
    body.push_back(TextByIconButton::create(
        {.key = key(keys::kLogin),
         .label = texts.tr("login"),
         .onPressed = withPage([](Self s) { _openLogin(s).ignore(); }),
         .leading = ui::Icon::create({.icon = AppIcons::login, .size = 22, .color = KorvelPalette::white})}));
  }
  if (_errorText) {
    body.push_back(ui::SizedBox::create({.height = 10}));
    body.push_back(ui::Text::create({.key = key(keys::kErrorText),
                                     .data = *_errorText,
                                     .style = ui::TextStyle{.color = KorvelPalette::danger, .fontSize = 14},
                                     .textAlign = ui::TextAlign::center}));
  }
  body.push_back(ui::SizedBox::create({.height = 16}));
  body.push_back(_shortcuts(context));
  body.push_back(ui::SizedBox::create({.height = 20}));
  body.push_back(SettingsSectionHeader::create({.title = texts.tr("settings_section_app")}));
  body.push_back(ui::SizedBox::create({.height = 8}));
  body.push_back(_appGroup(context));
  body.push_back(ui::SizedBox::create({.height = 20}));
  body.push_back(SettingsSectionHeader::create({.title = texts.tr("settings_section_vpn")}));
  body.push_back(ui::SizedBox::create({.height = 8}));
  body.push_back(_vpnGroup(context));
  body.push_back(ui::SizedBox::create({.height = 20}));
  body.push_back(SettingsSectionHeader::create({.title = texts.tr("settings_section_help")}));
  body.push_back(ui::SizedBox::create({.height = 8}));
  body.push_back(_helpGroup(context));
  if (signedIn) {
    body.push_back(ui::SizedBox::create({.height = 16}));
    body.push_back(ui::Center::create({.child = TriplyTextButton::create(
                                           {.key = key(keys::kDeleteAccount),
                                            .label = texts.tr("delete_account_title"),
                                            .onPressed = withPage([](Self s) { _openDeleteAccount(s).ignore(); })})}));
  }

  return PrimaryBackground::create(
      {.child = ui::GestureDetector::create(
           {.onTap = withPage([](Self s) { ui::FocusScope::of(s->context()).unfocus(); }),
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("settings")})}),
                              ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                        {.padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 32),
                                                         .child = ui::Column::create(
                                                             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                              .children = std::move(body)})})})}})})});
}

}  // namespace korvel::app::detail
