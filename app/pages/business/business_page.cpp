#include "app/pages/business/business_page.h"

#include "app/pages/business/business_page_state.h"

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/business/business_errors.h"
#include "app/services/business/business_state.h"
#include "app/pages/business/company_page_opener.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/business/company_invitation_card.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/business/company_text_style.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

namespace detail {

void BusinessPageState::initState() {
  AppActionEvents::screen(BusinessPage::kScreenEvent);
  BusinessState::instance().start();
  const Weak weak = self();
  _listener = BusinessState::instance().addScopedListener([weak] {
    if (auto me = weak.lock(); me && me->mounted()) me->setState([] {});
  });
  _loadAccounts(self()).future().ignore();
}
void BusinessPageState::dispose() { _listener.reset(); }

ui::WidgetPtr BusinessPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
  const BusinessState& business = BusinessState::instance();
  const int revision = MyAPI::accountRevision().value();
  const Weak weak = self();
  ui::WidgetList rows;

  if (_error && _errorOrigin) {
    rows.push_back(businessErrorNotice(
        {.key = std::string(BusinessPage::kErrorKey) + "-" + std::to_string(_errorOrigin->serial),
         .text = *_error,
         .reason = std::string(BusinessPage::kNoticeReason),
         .origin = *_errorOrigin,
         .stillShown = [weak](int serial) {
           auto me = weak.lock();
           return me && me->mounted() && me->_errorOrigin && me->_errorOrigin->serial == serial &&
                  serial == me->_operation;
         }}));
    rows.push_back(ui::SizedBox::create({.height = 8}));
    if (_retryId) {
      const std::string retry = *_retryId;
      rows.push_back(ui::Center::create({.child = _textButton(BusinessPage::kRetryKey, t.tr("retry"), [weak, retry] {
                                           if (auto me = weak.lock()) _switch(me, retry).future().ignore();
                                         })}));
      rows.push_back(ui::SizedBox::create({.height = 8}));
    }
  }

  for (const detail::SavedAccount& account : _accounts) rows.push_back(_accountCard(t, account, revision));

  if (business.loading()) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(ui::Center::create(
        {.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent, .strokeWidth = 2, .size = 22})}));
  }
  const bool holdsSome =
      !business.grants().empty() || !business.organizations().empty() || !business.invitations().empty();
  if (!business.loaded() && !business.loading() && !business.unsupported() && business.error() && holdsSome) {
    const int failedLoad = business.errorLoad();
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(_card(BodySimpleText::create(
        {.text = t.tr("business_profiles_load_failed"),
         .color = KorvelPalette::caption,
         .noticeReason = std::string(BusinessPage::kNoticeReason),
         .noticeOrigin = business.errorOrigin(),
         .relevanceTest = [weak, failedLoad]() -> std::optional<bool> {
           auto me = weak.lock();
           const BusinessState& now = BusinessState::instance();
           return me && me->mounted() && !now.loaded() && !now.loading() && now.error() &&
                  now.errorLoad() == failedLoad;
         }})));
  }
  for (const json::Json& invitation : business.invitations()) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(CompanyInvitationCard::create(
        {.key = key(std::to_string(revision) + ":" + CompanyInvitationCard::idOf(invitation)),
         .invitation = invitation}));
  }
  rows.push_back(ui::SizedBox::create({.height = 28}));
  rows.push_back(ui::Center::create({.child = PrimaryTextButton::create(
                                         {.key = key(BusinessPage::kAddKey),
                                          .label = t.tr("accounts_add"),
                                          .onPressed = _busy ? std::function<void()>() : [weak] {
                                            if (auto me = weak.lock()) _addAccount(me).future().ignore();
                                          }})}));

  ui::WidgetPtr list = ui::RefreshIndicator::create(
      {.onRefresh = []() -> Future<void> { return BusinessState::instance().refresh(); },
       .child = ui::SingleChildScrollView::create(
           {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 32),
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})})});
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create(
                             {.automaticallyImplyLeading = false,
                              .leading = PrimaryIconButton::create({.icon = ui::Icons::arrowBack,
                                                                    .onPressed =
                                                                        [weak] {
                                                                          if (auto me = weak.lock(); me && me->mounted())
                                                                            ui::Navigator::of(me->context()).maybePop();
                                                                        }}),
                              .title = AppBarTitleText::create({.text = t.tr("accounts_title")})}),
                         ui::Expanded::create({.child = std::move(list)})}})});
}

BusinessPageState::Self BusinessPageState::self() { return std::static_pointer_cast<BusinessPageState>(shared_from_this()); }

ui::WidgetPtr BusinessPageState::_card(ui::WidgetPtr child) {
  return ui::Container::create(
      {.padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.25)}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = std::move(child)});
}

ui::WidgetPtr BusinessPageState::_textButton(const std::string& buttonKey, const std::string& label, std::function<void()> press) const {
  const ui::Color color = KorvelPalette::accent;
  return ui::TextButton::create(
      {.key = key(buttonKey),
       .onPressed = _busy ? std::function<void()>() : std::move(press),
       .style = {.foregroundColor = color, .borderColor = color.withOpacity(_busy ? 0.2 : 0.5)},
       .child =
           ui::Text::create({.data = label,
                             .style = companyText(14, ui::FontWeight::w700, _busy ? color.withOpacity(0.45) : color),
                             .textAlign = ui::TextAlign::center})});
}

ui::WidgetPtr BusinessPageState::_accountCard(const toolkit::l10n::Localizations& t, const detail::SavedAccount& account, int revision) {
  const std::string id = savedAccountField(account, "id");
  const bool current = savedAccountField(account, "current") == "true";
  const Weak weak = self();
  ui::WidgetPtr end;
  if (current) {
    end = ui::Icon::create({.icon = ui::Icons::check, .size = 22, .color = KorvelPalette::accent});
  } else if (_switchingId == id) {
    end = ui::Row::create(
        {.key = key(std::string(BusinessPage::kSwitchingKeyPrefix) + id),
         .mainAxisSize = ui::MainAxisSize::min,
         .children = {ui::CircularProgressIndicator::create({.color = KorvelPalette::accent, .strokeWidth = 2, .size = 16}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Text::create({.data = t.tr("accounts_switching"),
                                        .style = companyText(14, ui::FontWeight::w500, KorvelPalette::caption)})}});
  } else {
    end = _textButton(std::string(BusinessPage::kSwitchKeyPrefix) + id, t.tr("accounts_switch"), [weak, id] {
      if (auto me = weak.lock()) _switch(me, id).future().ignore();
    });
  }
  ui::WidgetList lines{
      ui::Text::create({.data = savedAccountField(account, "email"),
                        .style = companyText(18, ui::FontWeight::w700, KorvelPalette::white),
                        .maxLines = 1,
                        .overflow = ui::TextOverflow::ellipsis}),
      ui::SizedBox::create({.height = 8}),
      ui::Row::create({.children = {ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = t.tr("accounts_personal"),
                                                               .style = companyText(14, ui::FontWeight::w500,
                                                                                 KorvelPalette::caption)})}),
                                    std::move(end)}})};
  if (current) {
    for (const json::Json& organization : BusinessState::instance().organizations()) {
      lines.push_back(ui::SizedBox::create({.height = 10}));
      lines.push_back(_organizationLine(t, organization, revision));
    }
  }
  return ui::Container::create(
      {.margin = ui::EdgeInsets::only({.bottom = 12}),
       .child = _card(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                          .children = std::move(lines)}))});
}

ui::WidgetPtr BusinessPageState::_organizationLine(const toolkit::l10n::Localizations& t, const json::Json& organization, int revision) {
  const std::string role = json::textMember(organization, "role").value_or("");
  const char* roleKey = BusinessPage::roleKey(role);
  const std::string roleText = roleKey != nullptr ? t.tr(roleKey) : role;
  const json::Json* idValue = json::presentMember(organization, "id");
  const std::string id = idValue != nullptr ? json::valueText(*idValue) : std::string();
  const Weak weak = self();
  // A copy of the record as it is now: the company's page is opened for what was tapped.
  const json::Json record = organization;
  return ui::GestureDetector::create(
      {.key = key(std::string(BusinessPage::kCompanyKeyPrefix) + id),
       .onTap =
           [weak, record, revision] {
             auto me = weak.lock();
             if (!me || !me->mounted() || !MyAPI::hasAccessToken() || MyAPI::accountRevision().value() != revision)
               return;
             ui::Navigator::of(me->context())
                 .push(ui::PageRoute::make(
                     {.builder = [record, revision](ui::BuildContext&) { return companyPageFor(record, revision); }}))
                 .ignore();
           },
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Row::create(
           {.children = {
                ui::Icon::create({.icon = AppIcons::business, .size = 18, .color = KorvelPalette::accent}),
                ui::SizedBox::create({.width = 10}),
                ui::Expanded::create(
                    {.child = ui::Text::create({.data = json::textMember(organization, "name").value_or(""),
                                                .style = companyText(15, ui::FontWeight::w600, KorvelPalette::white),
                                                .maxLines = 1,
                                                .overflow = ui::TextOverflow::ellipsis})}),
                ui::SizedBox::create({.width = 8}),
                ui::Text::create(
                    {.data = roleText, .style = companyText(13, ui::FontWeight::w500, KorvelPalette::caption)})}})});
}

std::weak_ptr<ui::Route> BusinessPageState::_route() {
  ui::ModalRoute* route = ui::ModalRoute::of(context());
  return route != nullptr ? std::weak_ptr<ui::Route>(route->weak_from_this()) : std::weak_ptr<ui::Route>();
}

BusinessOperationOrigin BusinessPageState::_begin() {
  ++_operation;
  return BusinessOperationOrigin{.notice = NoticeOrigin::capture(), .route = _route(), .serial = _operation};
}

std::optional<std::string> BusinessPageState::_report(const Weak& weak, const std::exception_ptr& failure, const char* action) {
  if (auto me = weak.lock(); me && me->mounted())
    return BusinessErrors::report(failure, action, "accounts", ui::Localizations::of(me->context()));
  AppActionEvents::send(BusinessErrors::kEvent, BusinessErrors::eventProperties(failure, action, "accounts"));
  return std::nullopt;
}

Task<> BusinessPageState::_loadAccounts(Weak weak) {
  std::vector<detail::SavedAccount> accounts;
  const Future<std::vector<detail::SavedAccount>> loading = MyAPI::savedAccounts();
  try {
    accounts = co_await loading;
  } catch (...) {
    log::warning("business", "the saved accounts could not be read: " + async::describe(std::current_exception()));
    co_return;
  }
  if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_accounts = std::move(accounts); });
}

std::string savedAccountField(const SavedAccount& account, const char* field) {
  const auto found = account.find(field);
  return found != account.end() ? found->second : std::string();
}

}  // namespace detail

const char* BusinessPage::roleKey(const std::string& role) {
  if (role == "owner") return "business_role_owner";
  if (role == "admin") return "business_role_admin";
  if (role == "member") return "business_role_member";
  if (role == "billing") return "business_role_billing";
  return nullptr;
}

void BusinessPage::open(ui::BuildContext& context) {
  ui::Navigator::of(context)
      .push(ui::PageRoute::make({.builder = [](ui::BuildContext&) { return BusinessPage::create({}); }}))
      .ignore();
}

std::shared_ptr<ui::StateBase> BusinessPage::createState() const { return std::make_shared<detail::BusinessPageState>(); }

}  // namespace korvel::app
