/*
 * Shows one company to the signed-in user: its VPN grants, the user's own requests to it, and a
 * form that sends a report or a request. The company record and the grants are read from
 * BusinessState at build time, while the requests are fetched when the page starts and again after
 * a successful send. The page is bound to one account revision through _current(): once that no
 * longer matches, build shows only the account-changed card and a resumed coroutine leaves the
 * page as it is. The coroutines hold the state weakly while they wait for an answer.
 */
#include "app/pages/business/details/company_details_page.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/widgets/business/business_error_notice.h"
#include "app/services/business/business_errors.h"
#include "app/services/business/business_request.h"
#include "app/services/business/business_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/business/company_text_style.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/speed_limit/received_speed_limit_note.h"
#include "app/widgets/texts.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr line(std::string text, double size, ui::FontWeight weight, ui::Color color) {
  return ui::Text::create({.data = std::move(text), .style = companyText(size, weight, color)});
}

ui::WidgetPtr section(const std::string& title) {
  return ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(4, 20, 4, 10),
                              .child = line(title, 13, ui::FontWeight::w700, KorvelPalette::muted)});
}

ui::WidgetPtr card(ui::WidgetPtr child, bool selected = false) {
  return ui::Container::create(
      {.padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all(
                                           {.color = selected ? KorvelPalette::accent : KorvelPalette::accent.withOpacity(0.25),
                                            .width = selected ? 1.5 : 1.0}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = std::move(child)});
}

// A data member's object, none when absent or of another type.
const json::Json* dataOf(const json::Json& item) { return json::objectMember(item, "data"); }

// Requests and comments carry their texts under "data", while their ids sit at the top level,
// which is why idText reads the item itself. A missing object or member gives an empty string.
std::string dataText(const json::Json& item, const char* name) {
  const json::Json* data = dataOf(item);
  return data != nullptr ? json::textMember(*data, name).value_or("") : std::string();
}

// Goes through json::valueText, the same call companyPageFor uses for organizationId, so an id
// that arrives as a JSON number can still be compared with the page's string.
std::string idText(const json::Json& item, const char* name = "id") {
  const json::Json* id = json::presentMember(item, name);
  return id != nullptr ? json::valueText(*id) : std::string();
}

// The list under "items" of an answer; only its objects.
std::vector<json::Json> itemsOf(const json::Json& answer) {
  std::vector<json::Json> out;
  const json::Json* items = json::presentMember(answer, "items");
  // An answer without a list counts as an empty list, not as a failure: _loadRequests then clears
  // the tiles, whereas a failed request leaves them standing.
  if (items == nullptr || !items->is_array()) return out;
  for (const json::Json& item : *items) {
    // Entries of other types are dropped here, so callers can read members without checking. For
    // example, {"items": [{"id": 1}, null, "x"]} gives one entry.
    if (item.is_object()) out.push_back(item);
  }
  return out;
}

// A card with an icon, a title and, when given, a body under it.
ui::WidgetPtr statusCard(const std::string& cardKey, const ui::IconData& icon, std::string title,
                         std::optional<std::string> body = std::nullopt) {
  ui::WidgetList texts{line(std::move(title), 16, ui::FontWeight::w700, KorvelPalette::white)};
  if (body) {
    texts.push_back(ui::SizedBox::create({.height = 4}));
    texts.push_back(line(std::move(*body), 14, ui::FontWeight::w500, KorvelPalette::caption));
  }
  return ui::Container::create(
      {.key = key(cardKey),
       .child = card(ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = icon, .size = 22, .color = KorvelPalette::caption}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(texts)})})}}))});
}

// A subject without a translation is shown as it came, so a tile keeps a title when a new subject
// appears.
std::string subjectText(const toolkit::l10n::Localizations& texts, const std::string& subject) {
  if (subject == "slow_speed") return texts.tr("business_request_subject_slow_speed");
  if (subject == "general") return texts.tr("business_request_subject_general");
  return subject;
}

// Unlike a subject, an unknown status gives nothing, and the tile then leaves out its status line
// instead of showing a raw code.
std::optional<std::string> statusText(const toolkit::l10n::Localizations& texts, const std::string& status) {
  if (status == "open") return texts.tr("business_request_status_open");
  if (status == "in_progress") return texts.tr("business_request_status_in_progress");
  if (status == "resolved") return texts.tr("business_request_status_resolved");
  return std::nullopt;
}

// Two counters guard against late answers: _generation belongs to the loading of the request list,
// _serial to the operations that can leave a message under the form (replies and send). The
// coroutines are static and take the state as a shared pointer, so that they can let go of it
// before waiting; a member coroutine would rely on a bare this.
class CompanyDetailsPageState final : public ui::State<CompanyDetailsPage> {
 public:
  using Weak = std::weak_ptr<CompanyDetailsPageState>;

  void initState() override {
    // Must be set before _loadRequests runs, because _current() compares against it. The revision
    // passed in is the one of the tap, so a change between the tap and this point already counts
    // as a changed account.
    _revision = widget().props.revision.value_or(MyAPI::accountRevision().value());
    AppActionEvents::screen(CompanyDetailsPage::kScreenEvent);
    // The listeners capture a weak pointer, so a subscription does not keep the state alive, and
    // they test mounted() because setState belongs to a mounted state.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _revisionListener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto me = std::static_pointer_cast<CompanyDetailsPageState>(weak.lock()); me && me->mounted())
        me->_accountChanged();
    });
    // The grants and the company record live in BusinessState and are read again in build, so an
    // empty setState is enough to show a change.
    _businessListener = BusinessState::instance().addScopedListener([weak] {
      if (auto me = std::static_pointer_cast<CompanyDetailsPageState>(weak.lock()); me && me->mounted())
        me->setState([] {});
    });
    // Nobody waits for this load: the page is drawn without the requests section first, and the
    // section appears once a load brings entries.
    _loadRequests(self()).future().ignore();
  }

  void dispose() override {
    // Ends both subscriptions before the field goes. Code that may run later tests _field for
    // null, as _send does.
    _revisionListener.reset();
    _businessListener.reset();
    _field.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Tested before anything else is read, because BusinessState may by now hold the data of
    // another account.
    if (!_current()) {
      return _frame(texts.tr("business_company_title"),
                    {statusCard(CompanyDetailsPage::kAccountChangedKey, AppIcons::syncProblem,
                                texts.tr("business_error_account_changed"))});
    }
    const json::Json organization = _organization();
    const std::string company = json::textMember(organization, "name").value_or("");
    std::vector<json::Json> grants;
    for (const json::Json& grant : BusinessState::instance().grants()) {
      // BusinessState lists the grants of more than this company, so they are filtered by
      // organization_id. The grants are copied into a local list, which also decides between the
      // no-VPN card and the report form below.
      if (idText(grant, "organization_id") == widget().props.organizationId) grants.push_back(grant);
    }

    ui::WidgetList children;
    children.push_back(section(texts.tr("business_company_work_vpn")));
    for (const json::Json& grant : grants) {
      children.push_back(_grantCard(context, grant, company));
      children.push_back(ui::SizedBox::create({.height = 10}));
    }
    if (grants.empty()) children.push_back(_noVpnCard(texts, organization));
    if (!_requests.empty()) {
      children.push_back(section(texts.tr("business_my_requests")));
      for (const json::Json& request : _requests) {
        children.push_back(_requestTile(texts, request));
        children.push_back(ui::SizedBox::create({.height = 8}));
      }
    }
    // With at least one grant the form is a speed report with a diagnostics checkbox; with none it
    // is a general request. The flag is handed to the send button, so what is sent matches the
    // form the user saw.
    const bool report = !grants.empty();
    children.push_back(section(texts.tr(report ? "business_report_title" : "business_request_title")));
    children.push_back(_form(texts, report));
    return _frame(company, std::move(children));
  }

 private:
  // The back button, the centred title and the scrolling content.
  ui::WidgetPtr _frame(std::string title, ui::WidgetList children) {
    // The button's callback is owned by the widget tree, so it captures the state weakly instead
    // of holding it through its own child.
    const Weak weak = self();
    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {
                  KorvelAppBar::create(
                      {.centerTitle = true,
                       .leading = PrimaryIconButton::create({.key = key(CompanyDetailsPage::kBackKey),
                                                             .icon = ui::Icons::arrowBack,
                                                             .onPressed =
                                                                 [weak] {
                                                                   auto me = weak.lock();
                                                                   if (me && me->mounted())
                                                                     ui::Navigator::of(me->context()).maybePop();
                                                                 }}),
                       .title = line(std::move(title), 18, ui::FontWeight::w700, KorvelPalette::white)}),
                  ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                            {.child = ui::Padding::create(
                                                 {.padding = ui::EdgeInsets::fromLTRB(20, 0, 20, 32),
                                                  .child = ui::Column::create(
                                                      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                       .children = std::move(children)})})})})}})});
  }

  std::shared_ptr<CompanyDetailsPageState> self() {
    return std::static_pointer_cast<CompanyDetailsPageState>(shared_from_this());
  }

  // The organisation as the business state has it now; an object with the id alone when the
  // state no longer lists it.
  json::Json _organization() const {
    // Returns a copy, so callers can keep pointers into the record while BusinessState changes.
    for (const json::Json& organization : BusinessState::instance().organizations()) {
      if (idText(organization) == widget().props.organizationId) return organization;
    }
    // With no name and no role in this record, the page title is empty and the no-VPN card uses
    // the text for people who are not admins.
    return json::Json{{"id", widget().props.organizationId}};
  }

  // The one test of whether this page may still show or change anything. A page bound to revision
  // 4 fails it as soon as the account revision is 5. It must be repeated after each co_await and
  // at the start of a tap handler, since the account can change in between.
  bool _current() const {
    return mounted() && MyAPI::hasAccessToken() && MyAPI::accountRevision().value() == _revision;
  }

  // Needs a mounted context, so the operations call it before they start to wait. The weak pointer
  // lets an error origin name the route without extending its life; outside a modal route it is
  // empty.
  std::weak_ptr<ui::Route> _route() {
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    return route != nullptr ? std::weak_ptr<ui::Route>(route->weak_from_this()) : std::weak_ptr<ui::Route>();
  }

  // A service counts as selected when the tunnel uses it, when it is the current selection, or
  // when it is remembered as the pending choice of this account. The last case marks a card right
  // after a tap, before the choice has been taken up elsewhere.
  static bool _selected(const std::string& serviceId) {
    // Without this, a grant that has no service yet would match an empty activeServiceId and be
    // drawn as selected.
    if (serviceId.empty()) return false;
    if (MyVPN::state().activeServiceId == serviceId) return true;
    // The reader may be unset, so it is tested before it is called.
    if (MyVPN::state().selectedServiceIdReader && MyVPN::state().selectedServiceIdReader() == serviceId) return true;
    return PurchasedServiceIntent::instance().pendingFor(MyAPI::_accessTokenOwner(MyAPI::accessToken)) == serviceId;
  }

  ui::WidgetPtr _noVpnCard(const toolkit::l10n::Localizations& texts, const json::Json& organization) {
    const std::string role = json::textMember(organization, "role").value_or("");
    // Owners and admins get a different body text; "member", "billing" and unknown roles share the
    // general one.
    const bool admin = role == "owner" || role == "admin";
    return statusCard(CompanyDetailsPage::kNoVpnKey, AppIcons::hourglassTop, texts.tr("business_company_no_vpn_title"),
                      texts.tr(admin ? "business_company_no_vpn_admin_body" : "business_company_no_vpn_body"));
  }

  ui::WidgetPtr _grantCard(ui::BuildContext& context, const json::Json& grant, const std::string& company) {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const json::Json* vpn = json::objectMember(grant, "vpn");
    const json::Json* data = vpn != nullptr ? json::objectMember(*vpn, "data") : nullptr;
    // Trimmed before use, so an id made of blanks counts as no service: the card then gets no
    // chevron and no tap.
    const std::string serviceId =
        std::string(text::trim(BusinessState::grantServiceId(grant).value_or("")));
    const std::string name = data != nullptr ? json::textMember(*data, "name").value_or("VPN") : std::string("VPN");
    const std::string grantId = idText(grant);
    const bool selected = _selected(serviceId);

    ui::WidgetList lines{line(name, 16, ui::FontWeight::w700, KorvelPalette::white), ui::SizedBox::create({.height = 2}),
                         line(texts.tr("business_vpn_from", {{"company", company}}), 13, ui::FontWeight::w500,
                              KorvelPalette::caption)};
    if (std::optional<SpeedLimitValue> limit = BusinessState::speedLimitOfGrant(grant)) {
      lines.push_back(ui::SizedBox::create({.height = 6}));
      lines.push_back(ReceivedSpeedLimitNote::create(
          {.key = key(CompanyDetailsPage::kSpeedLimitKey), .limit = *limit, .company = true}));
    }
    ui::WidgetList row{
        ui::Icon::create({.icon = selected ? AppIcons::checkCircle : AppIcons::business,
                          .size = 22,
                          .color = selected ? KorvelPalette::accent : KorvelPalette::caption}),
        ui::SizedBox::create({.width = 12}),
        ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                           .children = std::move(lines)})})};
    if (!serviceId.empty())
      row.push_back(ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted}));
    ui::WidgetPtr face = card(ui::Row::create({.children = std::move(row)}), selected);
    // The grant id tells apart two grants for the same service; the service id stands in only when
    // the grant has no id.
    const ui::KeyRef cardKey =
        key(std::string(CompanyDetailsPage::kGrantCardPrefix) + (grantId.empty() ? serviceId : grantId));
    if (serviceId.empty()) return ui::Container::create({.key = cardKey, .child = std::move(face)});
    const Weak weak = self();
    return ui::GestureDetector::create({.key = cardKey,
                                        .onTap =
                                            [weak, serviceId] {
                                              auto me = weak.lock();
                                              // The card may have been built before an account
                                              // change. Without this test the tap would store the
                                              // old account's service under the new account's
                                              // owner.
                                              if (!me || !me->_current()) return;
                                              // The choice is handed over through
                                              // PurchasedServiceIntent under the current token's
                                              // owner, and only then are the routes above the
                                              // first one popped, so this page does not select the
                                              // service itself. The result of remember is not
                                              // awaited.
                                              PurchasedServiceIntent::instance()
                                                  .remember(serviceId, MyAPI::_accessTokenOwner(MyAPI::accessToken))
                                                  .ignore();
                                              ui::Navigator::of(me->context()).popUntil([](const ui::Route& route) {
                                                return route.isFirst();
                                              });
                                            },
                                        .child = std::move(face)});
  }

  ui::WidgetPtr _requestTile(const toolkit::l10n::Localizations& texts, const json::Json& request) {
    ui::WidgetList lines{
        line(subjectText(texts, dataText(request, "subject")), 15, ui::FontWeight::w700, KorvelPalette::white)};
    if (std::optional<std::string> status = statusText(texts, dataText(request, "status"))) {
      lines.push_back(ui::SizedBox::create({.height = 2}));
      lines.push_back(line(*status, 13, ui::FontWeight::w500, KorvelPalette::caption));
    }
    const Weak weak = self();
    return ui::GestureDetector::create(
        {.key = key(std::string(CompanyDetailsPage::kRequestTilePrefix) + idText(request)),
         .onTap =
             [weak, request] {
               if (auto me = weak.lock()) _showReplies(me, request).future().ignore();
             },
         .child = card(ui::Row::create(
             {.children = {ui::Expanded::create({.child = ui::Column::create(
                                                     {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                      .children = std::move(lines)})}),
                           ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted})}}))});
  }

  ui::WidgetPtr _form(const toolkit::l10n::Localizations& texts, bool report) {
    const Weak weak = self();
    // The text lives in the controller kept by the state, so it survives rebuilds caused by
    // BusinessState or by a finished load.
    ui::WidgetList children{ui::TextField::create(
        {.key = key(CompanyDetailsPage::kFieldKey),
         .controller = _field,
         .decoration = {.hintText = texts.tr("business_report_hint"),
                        .fillColor = KorvelPalette::darkSurface},
         .style = companyText(15, ui::FontWeight::w500, KorvelPalette::white),
         .minLines = 3,
         .maxLines = 6,
         .keyboardType = ui::TextInputType::multiline,
         .textInputAction = ui::TextInputAction::newline,
         .maxLength = CompanyDetailsPage::kMaxBodyChars})};
    if (report) {
      children.push_back(ui::SizedBox::create({.height = 6}));
      children.push_back(ui::Row::create(
          {.children = {ui::Checkbox::create({.key = key(CompanyDetailsPage::kDiagnosticsKey),
                                              .value = _consent,
                                              .onChanged = _sending ? std::function<void(bool)>()
                                                                    : [weak](bool value) {
                                                                        auto me = weak.lock();
                                                                        if (me && me->_current())
                                                                          me->setState([&] { me->_consent = value; });
                                                                      },
                                              .activeColor = KorvelPalette::accent}),
                        ui::SizedBox::create({.width = 8}),
                        ui::Expanded::create({.child = line(texts.tr("business_report_diagnostics"), 14,
                                                            ui::FontWeight::w500, KorvelPalette::white)})}}));
    }
    if (_message) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(_messageText());
    }
    children.push_back(ui::SizedBox::create({.height = 14}));
    children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
                                               {.key = key(CompanyDetailsPage::kSendKey),
                                                .label = texts.tr("business_report_send"),
                                                .onPressed = [weak, report] {
                                                  auto me = weak.lock();
                                                  // The button keeps its callback during a send, so a
                                                  // second tap ends here; _send repeats the test for
                                                  // itself.
                                                  if (!me || !me->_current() || me->_sending) return;
                                                  _send(me, report).future().ignore();
                                                }})}));
    return ui::Container::create(
        {.key = key(CompanyDetailsPage::kFormKey),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
  }

  ui::WidgetPtr _messageText() {
    // A message without an error origin is the confirmation of a send and is shown in green; with
    // one, it is a failure and goes through the error notice.
    if (!_errorOrigin) {
      return BodySimpleText::create(
          {.key = key(CompanyDetailsPage::kMessageKey), .text = *_message, .color = ui::Colors::greenAccent});
    }
    const Weak weak = self();
    return businessErrorNotice(
        {.key = std::string(CompanyDetailsPage::kMessageKey) + "-" + std::to_string(_errorOrigin->serial),
         .text = *_message,
         .reason = std::string(CompanyDetailsPage::kNoticeReason),
         .origin = *_errorOrigin,
         .stillShown = [weak](int serial) {
           auto me = weak.lock();
           return me && me->_current() && me->_errorOrigin && me->_errorOrigin->serial == serial &&
                  serial == me->_serial;
         }});
  }

  // Drops what belonged to the previous account, including the typed text. _revision keeps its old
  // value on purpose of the check in _current(), so the rebuild shows the account-changed card.
  void _accountChanged() {
    // Makes a load that is still under way fail its generation test.
    ++_generation;
    if (_field) _field->clear();
    setState([&] {
      _requests.clear();
      _consent = false;
      _sending = false;
      _message.reset();
      _errorOrigin.reset();
    });
  }

  static Task<> _loadRequests(std::shared_ptr<CompanyDetailsPageState> me) {
    if (!me->_current()) co_return;
    // The newest load wins: if load 1 answers after load 2 has started, it finds _generation at 2
    // and is dropped. Raised only after the _current() test, so a refused load does not cancel a
    // running one.
    const int generation = ++me->_generation;
    const Weak weak = me;
    // Released before the wait, so a slow request does not keep a closed page's state alive. The
    // same pattern is used in _showReplies and _send.
    me.reset();
    const toolkit::async::Future<json::Json> loading = businessRequest("/me/requests").future();
    json::Json answer;
    try {
      answer = co_await loading;
    } catch (...) {
      co_return;  // a failed load keeps the list as it was
    }
    me = weak.lock();
    if (!me || !me->_current() || me->_generation != generation) co_return;
    std::vector<json::Json> mine;
    for (json::Json& item : itemsOf(answer)) {
      // The answer is not limited to one company, so the other companies' requests are left out
      // here.
      if (idText(item, "organization_id") == me->widget().props.organizationId) mine.push_back(std::move(item));
    }
    me->setState([&] { me->_requests = std::move(mine); });
  }

  // Loads the comments of one request and opens them in a bottom sheet. A failure is shown in the
  // message place of the form, which it shares with _send.
  static Task<> _showReplies(std::shared_ptr<CompanyDetailsPageState> me, json::Json request) {
    if (!me->_current()) co_return;
    // Captured before the wait, so the later isCurrent() test and the error notice refer to the
    // moment of the tap.
    const NoticeOrigin origin = NoticeOrigin::capture();
    // Raising the number also retires earlier operations: when two requests are tapped quickly,
    // only the second may open a sheet.
    const int serial = ++me->_serial;
    const BusinessErrorOrigin errorOrigin{.notice = origin, .route = me->_route(), .serial = serial};
    const Weak weak = me;
    me.reset();
    std::exception_ptr failure;
    json::Json answer;
    const toolkit::async::Future<json::Json> loading =
        businessRequest("/me/requests/" + text::percentEncodeComponent(idText(request)) + "/comments").future();
    try {
      answer = co_await loading;
    } catch (...) {
      failure = std::current_exception();
    }
    me = weak.lock();
    // A result that comes too late opens no sheet and shows no message. Its failure is still
    // reported while the page is mounted, because the report needs the context for its texts; the
    // returned text is dropped.
    if (!me || !me->_current() || !origin.isCurrent() || me->_serial != serial) {
      if (failure && me && me->mounted())
        BusinessErrors::report(failure, "replies", "company", ui::Localizations::of(me->context()));
      co_return;
    }
    if (failure) {
      const std::string text = BusinessErrors::report(failure, "replies", "company", ui::Localizations::of(me->context()));
      me->setState([&] {
        me->_message = text;
        me->_errorOrigin = errorOrigin;
      });
      co_return;
    }
    // The user's own text comes first in white, then the comments in the order of the answer. With
    // no comments the sheet holds the request alone.
    ui::WidgetList lines{line(dataText(request, "body"), 15, ui::FontWeight::w500, KorvelPalette::white)};
    for (const json::Json& comment : itemsOf(answer)) {
      lines.push_back(ui::SizedBox::create({.height = 12}));
      lines.push_back(line(dataText(comment, "body"), 15, ui::FontWeight::w500, KorvelPalette::caption));
    }
    const int revision = me->_revision;
    // The builder can run more than once, so the lines are shared with it and copied on each build
    // instead of being moved out.
    auto content = std::make_shared<ui::WidgetList>(std::move(lines));
    showModalBottomSheet(me->context(),
                         {.builder =
                              [content, revision](ui::BuildContext&) -> ui::WidgetPtr {
                                // The sheet lies on its own route, outside this page's build, so
                                // it needs its own revision test: built again after an account
                                // change, it shows nothing of the old replies.
                                if (MyAPI::accountRevision().value() != revision) return ui::SizedBox::shrink();
                                return ui::SingleChildScrollView::create(
                                    {.child = ui::Padding::create(
                                         {.padding = ui::EdgeInsets::fromLTRB(20, 24, 20, 28),
                                          .child = ui::Column::create(
                                              {.key = key(CompanyDetailsPage::kRepliesKey),
                                               .mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = *content})})});
                              },
                          .isScrollControlled = true,
                          .backgroundColor = KorvelPalette::darkSurface})
        .ignore();
  }

  // Sends the form, then reloads the list so that the new request appears. _sending is raised
  // before the first wait and stays up through the reload, which keeps a second send from starting
  // until the list has been asked for again.
  static Task<> _send(std::shared_ptr<CompanyDetailsPageState> me, bool report) {
    if (!me->_current() || me->_sending || !me->_field) co_return;
    const std::string text(text::trim(me->_field->text()));
    // A text of spaces or line breaks alone is empty after trimming and is ignored without a
    // message.
    if (text.empty()) co_return;
    const NoticeOrigin origin = NoticeOrigin::capture();
    const int serial = ++me->_serial;
    const BusinessErrorOrigin errorOrigin{.notice = origin, .route = me->_route(), .serial = serial};
    me->setState([&] { me->_sending = true; });
    BusinessRequestArgs args;
    args.method = "POST";
    // The consent goes out only with a report. If the box was ticked and the last grant then
    // vanished, the form turns into a general request and sends false, even though _consent is
    // still true.
    args.data = json::Json{{"organization_id", json::Json(me->widget().props.organizationId)},
                           {"subject", report ? "slow_speed" : "general"},
                           {"body", text},
                           {"diagnostics_consent", report && me->_consent}};
    const json::Json organization = me->_organization();
    // The text id from the page is replaced by the record's own value, which keeps its JSON type:
    // a record with the number 12 sends 12, not "12". When the company is no longer listed, the
    // fallback record holds the text id and nothing changes.
    if (const json::Json* id = json::presentMember(organization, "id")) (*args.data)["organization_id"] = *id;
    const Weak weak = me;
    me.reset();
    std::exception_ptr failure;
    const toolkit::async::Future<json::Json> sent = businessRequest("/me/requests", std::move(args)).future();
    try {
      co_await sent;
    } catch (...) {
      failure = std::current_exception();
    }
    me = weak.lock();
    // _sending is not touched here: after a change of revision, _accountChanged has already
    // lowered it.
    if (!me || !me->_current()) {
      if (failure && me && me->mounted())
        BusinessErrors::report(failure, "request", "company", ui::Localizations::of(me->context()));
      co_return;
    }
    if (failure) {
      const std::string shown = BusinessErrors::report(failure, "request", "company", ui::Localizations::of(me->context()));
      // The message is set only when no newer operation has started, but _sending is lowered in
      // either case, or the form would stay blocked. For example, if send 5 fails after a tap on a
      // request made _serial 6, the button works again and no message appears.
      me->setState([&] {
        if (origin.isCurrent() && me->_serial == serial) {
          me->_message = shown;
          me->_errorOrigin = errorOrigin;
        }
        me->_sending = false;
      });
      co_return;
    }
    if (origin.isCurrent() && me->_serial == serial) {
      const std::string sentText = ui::Localizations::of(me->context()).tr("business_report_sent");
      if (me->_field) me->_field->clear();
      me->setState([&] {
        me->_message = sentText;
        // Clearing the origin is what makes _messageText show this text as a confirmation; an
        // origin left from an earlier failure would turn it into an error notice.
        me->_errorOrigin.reset();
      });
      // The state is moved into the load, so this coroutine holds no strong reference during the
      // second wait either.
      const toolkit::async::Future<void> reloaded = _loadRequests(std::move(me)).future();
      co_await reloaded;
      // The pointer was given away above and must be taken again; it stays null when the page is
      // gone.
      me = weak.lock();
    }
    if (me && me->_current()) me->setState([&] { me->_sending = false; });
  }

  // Number of the newest replies or send operation. Kept apart from _generation, so that reloading
  // the list does not retire a message and tapping a request does not discard a load.
  int _serial = 0;
  // Set exactly when _message is a failure. Both are changed in the same setState, since
  // _messageText reads the kind of message from this field.
  std::optional<BusinessErrorOrigin> _errorOrigin;
  // Written once, in initState.
  int _revision = 0;
  int _generation = 0;
  // Present from construction until dispose.
  std::shared_ptr<ui::TextEditingController> _field = std::make_shared<ui::TextEditingController>();
  bool _consent = false;
  bool _sending = false;
  // The one message place of the form; a newer result replaces the text of an older one.
  std::optional<std::string> _message;
  // Only this company's requests, in the order of the answer; replaced as a whole by a load that
  // is still the newest.
  std::vector<json::Json> _requests;
  toolkit::async::ListenerHandle _revisionListener;
  toolkit::async::ListenerHandle _businessListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> CompanyDetailsPage::createState() const {
  return std::make_shared<CompanyDetailsPageState>();
}

}  // namespace korvel::app
