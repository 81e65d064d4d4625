// The account block of the settings page: the signed-in account's card, drawn from one
// account info request per account revision, with the process-wide cached card while a
// request runs and an error card with reload and sign-in pills when it fails.

#include "app/services/business/business_state.h"
#include "app/pages/settings_page/state/account_info_cache.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/account_info_widget.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using toolkit::async::Future;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr loadingRow(const toolkit::l10n::Localizations& texts) {
  return ui::Container::create(
      {.key = key("settings-account-loading"),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 18}),
       .child = ui::Row::create(
           {.mainAxisAlignment = ui::MainAxisAlignment::center,
            .children = {ui::CircularProgressIndicator::create(
                             {.color = KorvelPalette::accent, .strokeWidth = 2, .size = 16}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Text::create({.data = texts.tr("loading"),
                                           .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14}})}})});
}

}  // namespace

Future<AccountInfoOutcome> SettingsPageState::_accountInfo() {
  const int revision = MyAPI::accountRevision().value();
  if (_accountInfoRequest && _accountInfoRevision == revision) return *_accountInfoRequest;
  _accountInfoRevision = revision;
  _accountInfoOutcome.reset();
  const std::uint64_t request = ++_accountInfoRequests;
  // The call itself hands the account's switches (the outside-client policy among them) to
  // their owners, tagged with this revision, and drops a reply for an account that is no
  // longer current.
  Future<AccountInfoOutcome> pending = getAccountInfo({}).future();
  _accountInfoRequest = pending;
  // A request that answered at once (it is started while the page draws) is taken as it is;
  // any other one redraws the page when it answers.
  if (pending.isReady()) {
    _takeAccountInfo(pending, revision);
    return pending;
  }
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  pending.onComplete([weak, request, revision](const Future<AccountInfoOutcome>& done) {
    std::shared_ptr<ui::StateBase> page = weak.lock();
    if (!page || !page->mounted()) return;
    auto* self = static_cast<SettingsPageState*>(page.get());
    if (self->_accountInfoRequests != request) return;
    self->setState([&] { self->_takeAccountInfo(done, revision); });
  });
  return pending;
}

void SettingsPageState::_takeAccountInfo(const Future<AccountInfoOutcome>& done, int revision) {
  // The call answers failures as values; an error that escaped it counts as an unexpected one.
  AccountInfoOutcome outcome =
      done.error() ? AccountInfoOutcome::expected(_text("unexpected_error")) : done.value();
  if (outcome.isSuccess() && outcome.data() && MyAPI::accountRevision().value() == revision) {
    SettingsAccountInfoCache::instance().remember(*outcome.data(), revision);
  }
  _accountInfoOutcome = std::move(outcome);
}

void SettingsPageState::_reloadAccountInfo() {
  update([&] {
    _accountInfoRequest.reset();
    _accountInfoOutcome.reset();
  });
}

bool SettingsPageState::_emailChangeAvailable() const { return MyAPI::hasAccessToken() && !_emailChangeUnsupported; }

bool SettingsPageState::_accountsAvailable() const { return BusinessState::instance().entryVisible(); }

std::string SettingsPageState::_emailChangeSource() const {
  return _emailChange && _emailChange->typoFix ? "typo_banner" : "profile";
}

ui::WidgetPtr SettingsPageState::_accountBlock(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const int revision = MyAPI::accountRevision().value();
  SettingsAccountInfoCache& cache = SettingsAccountInfoCache::instance();
  cache.dropIfForeign(revision);
  _accountInfo();

  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto withPage = [weak](auto action) {
    return [weak, action] {
      std::shared_ptr<ui::StateBase> page = weak.lock();
      if (page && page->mounted()) action(static_cast<SettingsPageState*>(page.get())->self());
    };
  };
  std::function<void()> onEmailChange;
  if (_emailChangeAvailable()) {
    onEmailChange = withPage([](Self s) { _openEmailChange(s, s->_emailChangeSource()).ignore(); });
  }
  std::function<void()> onAccounts;
  if (_accountsAvailable()) onAccounts = withPage([](Self s) { s->_openAccounts(); });
  const std::function<void()> onLogout = withPage([](Self s) { _logout(s).ignore(); });

  auto card = [&](const AccountInfo& info) {
    return AccountInfoWidget::create(
        {.info = info, .onLogout = onLogout, .onEmailChange = onEmailChange, .onAccounts = onAccounts});
  };

  ui::WidgetPtr block;
  if (!_accountInfoOutcome) {
    block = cache.info() ? card(*cache.info()) : loadingRow(texts);
  } else if (_accountInfoOutcome->isSuccess() && _accountInfoOutcome->data()) {
    block = card(*_accountInfoOutcome->data());
  } else {
    ui::WidgetList rows;
    rows.push_back(ui::Container::create(
        {.key = key("settings-account-error"),
         .padding = ui::EdgeInsets::all(14),
         .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                         .border = ui::Border::all({.color = SettingsColors::outline}),
                                         .borderRadius = ui::BorderRadius::circular(16)},
         .child = ui::Text::create({.data = _accountInfoOutcome->message().value_or(texts.tr("unexpected_error")),
                                    .style = ui::TextStyle{.color = KorvelPalette::danger, .fontSize = 14},
                                    .textAlign = ui::TextAlign::center})}));
    rows.push_back(ui::SizedBox::create({.height = 10}));
    rows.push_back(ui::Row::create(
        {.children = {ui::Expanded::create({.child = ProfileActionPill::create(
                                                {.key = key("settings-account-reload"),
                                                 .icon = ui::Icons::refresh,
                                                 .label = texts.tr("get_user_data"),
                                                 .onTap = withPage([](Self s) { s->_reloadAccountInfo(); })})}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Expanded::create({.child = ProfileActionPill::create(
                                                {.key = key("settings-account-login"),
                                                 .icon = AppIcons::login,
                                                 .label = texts.tr("login"),
                                                 .onTap = withPage([](Self s) { _openLogin(s).ignore(); })})})}}));
    if (onEmailChange || onAccounts) {
      ui::WidgetList pills;
      if (onEmailChange) {
        pills.push_back(ui::Expanded::create({.child = ProfileActionPill::create({.key = key(AccountInfoWidget::kEmailChangeKey),
                                                                                  .icon = AppIcons::alternateEmail,
                                                                                  .label = texts.tr("email_change_menu"),
                                                                                  .onTap = onEmailChange})}));
      }
      if (onEmailChange && onAccounts) pills.push_back(ui::SizedBox::create({.width = 10}));
      if (onAccounts) {
        pills.push_back(ui::Expanded::create({.child = ProfileActionPill::create({.key = key(AccountInfoWidget::kAccountsKey),
                                                                                  .icon = AppIcons::switchAccount,
                                                                                  .label = texts.tr("accounts_title"),
                                                                                  .onTap = onAccounts})}));
      }
      rows.push_back(ui::SizedBox::create({.height = 10}));
      rows.push_back(ui::Row::create({.children = std::move(pills)}));
    }
    block = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)});
  }
  // One subtree per account revision: a new account starts from a fresh block.
  return ui::KeyedSubtree::create({.key = key("settings-account:" + std::to_string(revision)), .child = block});
}

}  // namespace korvel::app::detail
