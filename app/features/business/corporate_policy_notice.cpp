/*
 * Fetches the policy of one company service and draws it as a card. Creating the state starts a
 * request; when that ends, its outcome is written into the state's fields, and build turns those
 * fields into widgets. A serial number ties each answer to its request, so an overtaken answer is
 * dropped. The static functions at the end read the policy's JSON for the card and replace missing
 * or wrongly typed members with fallbacks, so an incomplete policy still gives a readable card.
 */
#include "app/features/business/corporate_policy_notice.h"

#include <optional>
#include <string>
#include <utility>

#include "app/services/business/business_request.h"
#include "app/services/business/business_state.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/localization/app_locale.h"
#include "app/widgets/app_icons.h"
#include "app/localization/company_wording.h"
#include "app/widgets/korvel_palette.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr ui::Color kOrange{0xFFFFA94D};
constexpr const char* kCountryPrefix = "country:";
constexpr const char* kCompanyListPrefix = "custom:corporate_";

// The array is static because listMember returns references: an empty array made on the spot would
// be gone before the caller could loop over it.
const json::Json& emptyList() {
  static const json::Json empty = json::Json::array();
  return empty;
}

// A null object, a missing member and a member that is no array all give the same empty array, so
// callers can loop without a check. Otherwise the reference points into the object, which must
// outlive its use.
const json::Json& listMember(const json::Json* object, const char* key) {
  if (object == nullptr) return emptyList();
  const json::Json* value = json::presentMember(*object, key);
  return value != nullptr && value->is_array() ? *value : emptyList();
}

ui::TextStyle noticeText(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .height = 1.3};
}

// Holds two things apart: the request now running (_policy) and the outcome of the last one that
// ended (_shown, _failed). Because a new request leaves the outcome alone, the card keeps its
// content while a retry runs.
class CorporatePolicyNoticeState final : public ui::State<CorporatePolicyNotice> {
 public:
  using Weak = std::weak_ptr<CorporatePolicyNoticeState>;

  void initState() override { _load(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const CompanyWording words;
    // The raw locale code is kept for ruleName, which looks it up among a preset's own names;
    // words only chooses between the two built-in texts.
    const std::string language = AppLocale::code();
    ui::WidgetList children{
        ui::Row::create(
            {.children =
                 {ui::Icon::create({.icon = AppIcons::adminPanelSettings, .size = 20, .color = KorvelPalette::caption}),
                  ui::SizedBox::create({.width = 8}),
                  ui::Expanded::create(
                      {.child = ui::Text::create({.data = words.pick("Настройки компании", "Managed by your company"),
                                                  .style = noticeText(15, KorvelPalette::white, ui::FontWeight::w700),
                                                  .textDirection = CompanyWording::kDirection})})}}),
        ui::SizedBox::create({.height = 6}),
        ui::Text::create(
            {.data = words.pick("Маршруты и блокировки задаёт администратор. Они применяются только при "
                                "подключении этого VPN. Личные настройки сохраняются.",
                                "Your administrator controls routes and blocks for this VPN. Your personal "
                                "settings are preserved."),
             .style = noticeText(13, KorvelPalette::caption),
             .textDirection = CompanyWording::kDirection})};
    // An invalid future means that no request was made yet, so it shows no bar. During a retry the
    // bar appears together with the failure text, since _failed changes only when the answer
    // arrives.
    if (_policy.valid() && !_policy.isReady()) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(ui::LinearProgressIndicator::create(
          {.key = ui::ValueKey<std::string>::make(CorporatePolicyNotice::kProgressKey), .minHeight = 2}));
    }
    if (_failed) {
      // The button's callback is stored in the widgets this state builds, so it holds the state
      // weakly; a strong pointer would let those widgets keep the state alive.
      const Weak weak = self();
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(ui::Text::create(
          {.data = words.pick("Не удалось проверить доступ. Подключение будет доступно после проверки.",
                              "Access could not be verified. Connection requires a successful check."),
           .style = noticeText(13, kOrange, ui::FontWeight::w600),
           .textDirection = CompanyWording::kDirection}));
      children.push_back(ui::TextButton::create(
          {.key = ui::ValueKey<std::string>::make(CorporatePolicyNotice::kRetryKey),
           .onPressed =
               [weak] {
                 // The state can still exist after it has left the tree. Since _load calls
                 // setState, a late tap must find it mounted as well as alive.
                 if (auto me = weak.lock(); me && me->mounted()) me->_load();
               },
           .style = {.foregroundColor = KorvelPalette::accent},
           .child = ui::Text::create({.data = words.pick("Повторить", "Retry"),
                                      .style = noticeText(14, KorvelPalette::accent, ui::FontWeight::w700),
                                      .textDirection = CompanyWording::kDirection})}));
    }
    // _shown is empty before the first answer and after a failure, so the policy lines appear only
    // for a policy that the last finished request delivered.
    if (_shown) _policyLines(children, *_shown, words, language);
    // A key given by the creator of the card takes precedence; kKey is used only when there is
    // none.
    return ui::Container::create(
        {.key = widget().props.key ? widget().props.key : ui::ValueKey<std::string>::make(CorporatePolicyNotice::kKey),
         .padding = ui::EdgeInsets::all(14),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.10),
                                         .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.35)}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = std::move(children)})});
  }

 private:
  // Works only while a shared_ptr owns the state, which createState ensures. The static cast is
  // sound because the object is of this very class.
  std::shared_ptr<CorporatePolicyNoticeState> self() {
    return std::static_pointer_cast<CorporatePolicyNoticeState>(shared_from_this());
  }

  // Appends the policy's part to the card's children, from the logging lines down to the rule
  // rows. It returns early when there are no rules or the section is closed, so anything that must
  // show in those cases has to be added before the returns.
  void _policyLines(ui::WidgetList& children, const json::Json& policy, const CompanyWording& words,
                    const std::string& language) {
    if (CorporateActivityConsent::enabled(policy)) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(ui::Text::create(
          {.data = words.pick("Журнал соединений компании включён", "Company connection logging is enabled"),
           .style = noticeText(13.5, KorvelPalette::white, ui::FontWeight::w700),
           .textDirection = CompanyWording::kDirection}));
      children.push_back(ui::SizedBox::create({.height = 4}));
      children.push_back(ui::Text::create(
          {.data = CorporateActivityConsent::description(words.russian, CorporatePolicyNotice::retentionDays(policy)),
           .style = noticeText(12.5, KorvelPalette::caption),
           .textDirection = CompanyWording::kDirection}));
    }
    // This refers into the policy held by _shown, which the next answer replaces. It is therefore
    // used only during this build and is not captured by the tap callback below.
    const json::Json& rules = CorporatePolicyNotice::rulesOf(policy);
    const json::Json* name = json::presentMember(policy, "name");
    children.push_back(ui::SizedBox::create({.height = 10}));
    // The name line is added even when the policy has no name; its text is then empty.
    children.push_back(ui::Text::create({.data = name != nullptr ? json::valueText(*name) : std::string(),
                                         .style = noticeText(14, KorvelPalette::white, ui::FontWeight::w600),
                                         .textDirection = CompanyWording::kDirection}));
    children.push_back(ui::Text::create({.data = CorporatePolicyNotice::ruleCountLine(rules.size(), words.russian),
                                         .style = noticeText(12.5, KorvelPalette::dimCaption, ui::FontWeight::w600),
                                         .textDirection = CompanyWording::kDirection}));
    // A policy without rules ends at its count line, because there would be nothing to unfold.
    if (rules.empty()) return;
    const Weak weak = self();
    children.push_back(ui::GestureDetector::create(
        {.key = ui::ValueKey<std::string>::make(CorporatePolicyNotice::kRoutesKey),
         .onTap =
             [weak] {
               // Only the flag changes here, and setState causes the rebuild that adds or drops
               // the rows. A new answer does not reset the flag, so an opened section is open
               // again once a policy is shown.
               if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_expanded = !me->_expanded; });
             },
         .behavior = ui::HitTestBehavior::opaque,
         .child = ui::Padding::create(
             {.padding = ui::EdgeInsets::symmetric({.vertical = 10}),
              .child = ui::Row::create(
                  {.children = {
                       ui::Expanded::create({.child = ui::Text::create(
                                                 {.data = words.pick("Посмотреть маршруты", "View routes"),
                                                  .style = noticeText(14, KorvelPalette::accent, ui::FontWeight::w700),
                                                  .textDirection = CompanyWording::kDirection})}),
                       ui::Icon::create({.icon = _expanded ? AppIcons::expandLess : AppIcons::expandMore,
                                         .size = 20,
                                         .color = KorvelPalette::accent})}})})}));
    if (!_expanded) return;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const json::Json& rule = rules[i];
      // Rows are keyed by position, so two identical rules still get different keys: the first row
      // ends in 0, the second in 1.
      children.push_back(ui::Padding::create(
          {.key = ui::ValueKey<std::string>::make(CorporatePolicyNotice::kRuleKeyPrefix + std::to_string(i)),
           .padding = ui::EdgeInsets::symmetric({.vertical = 6}),
           .child = ui::Column::create(
               {.mainAxisSize = ui::MainAxisSize::min,
                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                .children = {ui::Text::create({.data = CorporatePolicyNotice::ruleName(policy, rule, language),
                                               .style = noticeText(13.5, KorvelPalette::white, ui::FontWeight::w600),
                                               .textDirection = CompanyWording::kDirection}),
                             ui::Text::create({.data = CorporatePolicyNotice::destinationLabel(rule, words.russian),
                                               .style = noticeText(12.5, KorvelPalette::caption),
                                               .textDirection = CompanyWording::kDirection})}})}));
    }
  }

  // A new request of the service's policy; the last answer stays shown until it ends.
  void _load() {
    // Percent-encoding keeps the id within one path segment: an id "a/b" is sent as "a%2Fb" and
    // does not add a level to the path.
    const std::string id = widget().props.service ? widget().props.service->id() : std::string();
    Future<json::Json> request =
        businessRequest("/me/services/" + text::percentEncodeComponent(id) + "/policy").future();
    // The number is raised before _settle starts, so any earlier request is outdated from here on.
    // If Retry is pressed twice after the first load, the requests carry 2 and 3, and the answer
    // to 2 is dropped because _serial is already 3.
    const int serial = ++_serial;
    // The rebuild is needed to bring up the progress bar; _failed and _shown stay as they are.
    setState([&] { _policy = request; });
    // The returned future can be ignored because _settle catches a failed request itself and
    // reports it through _failed.
    _settle(self(), request, serial).future().ignore();
  }

  // Static, with its arguments taken by value, so the waiting coroutine owns what it needs and
  // does not keep the card's state alive during a slow request.
  static Task<> _settle(Weak weak, Future<json::Json> request, int serial) {
    std::optional<json::Json> policy;
    try {
      policy = co_await request;
    } catch (...) {
      // Every kind of failure becomes an empty optional; the card does not tell them apart.
      policy.reset();
    }
    // The state is locked only after the wait. Locking it earlier would hold it for as long as the
    // request runs.
    auto me = weak.lock();
    // Only the latest request decides what is shown.
    if (!me || !me->mounted() || me->_serial != serial) co_return;
    // Both fields change in one step, so after an answer exactly one holds: a policy is shown, or
    // _failed is set. A failure also removes a policy shown before.
    me->setState([&] {
      me->_failed = !policy.has_value();
      me->_shown = std::move(policy);
    });
  }

  // Kept only so that build can ask whether a request is still running; the answer itself is taken
  // from _settle's copy of the future.
  Future<json::Json> _policy;
  int _serial = 0;
  // The outcome of the last request that ended: the policy, or a failure.
  std::optional<json::Json> _shown;
  bool _failed = false;
  bool _expanded = false;
};

}  // namespace

// The result refers into the given policy or to the shared empty array, so do not pass a temporary
// policy and keep the reference.
const json::Json& CorporatePolicyNotice::rulesOf(const json::Json& policy) {
  return listMember(json::objectMember(policy, "config"), "rules");
}

// Tries sources from the most specific to the least and ends at the bare preset id, so a rule
// whose preset is unknown can still be told apart by that id.
std::string CorporatePolicyNotice::ruleName(const json::Json& policy, const json::Json& rule,
                                            const std::string& language) {
  const json::Json* presetValue = json::presentMember(rule, "preset_id");
  const std::string presetId = presetValue != nullptr ? json::valueText(*presetValue) : std::string();
  const json::Json* preset = nullptr;
  // The first preset with a matching id wins; later duplicates are not looked at.
  for (const json::Json& candidate : listMember(json::objectMember(policy, "config"), "presets")) {
    if (json::isText(json::presentMember(candidate, "id"), presetId)) {
      preset = &candidate;
      break;
    }
  }
  const bool russian = language == "ru";
  if (preset == nullptr) {
    // Reached only for a preset the policy does not list. "country:de" loses its 8-character
    // prefix and reads "Country · de" in English; a listed country preset goes on to its own names
    // below.
    if (presetId.starts_with(kCountryPrefix)) {
      return std::string(russian ? "Страна" : "Country") + " · " +
             presetId.substr(std::string_view(kCountryPrefix).size());
    }
    return presetId;
  }
  if (presetId.starts_with(kCompanyListPrefix)) {
    std::string joined;
    for (const char* member : {"domains", "networks"}) {
      for (const json::Json& entry : listMember(preset, member)) {
        if (!joined.empty()) joined += ", ";
        joined += json::valueText(entry);
      }
    }
    if (!joined.empty()) return joined;
  }
  // Only an exact language match counts here; without one the preset's general "name" is next.
  if (const json::Json* names = json::objectMember(*preset, "names")) {
    if (const json::Json* localised = json::presentMember(*names, language)) return json::valueText(*localised);
  }
  if (const json::Json* name = json::presentMember(*preset, "name")) return json::valueText(*name);
  return presetId;
}

// The two fixed words are tested first, since any other value is taken as a service id. A numeric
// destination 12 is turned into the text "12" for the lookup and reads "VPN #12" when no name is
// found.
std::string CorporatePolicyNotice::destinationLabel(const json::Json& rule, bool russian) {
  const json::Json* destination = json::presentMember(rule, "destination");
  if (json::isText(destination, "block")) return russian ? "Запретить" : "Block";
  if (json::isText(destination, "direct")) return russian ? "Напрямую" : "Direct";
  const std::string serviceId = destination != nullptr ? json::valueText(*destination) : std::string();
  if (std::optional<std::string> name = BusinessState::instance().vpnNameForService(serviceId)) return *name;
  return "VPN #" + serviceId;
}

int CorporatePolicyNotice::retentionDays(const json::Json& policy) {
  const json::Json* audit = json::objectMember(policy, "activity_audit");
  const std::optional<std::int64_t> days =
      audit != nullptr ? json::integerMember(*audit, "retention_days") : std::nullopt;
  // The test is for presence, not for value: a stored 0 is returned as 0, while a missing audit
  // object or a member that is no integer gives the default of 7.
  return days ? static_cast<int>(*days) : kDefaultRetentionDays;
}

std::string CorporatePolicyNotice::ruleCountLine(std::size_t rules, bool russian) {
  return russian ? "Правил: " + std::to_string(rules) + " · KORVEL DRAXO"
                 : std::to_string(rules) + " rules · KORVEL DRAXO";
}

// The state must be created by make_shared or another shared_ptr owner, because its first _load
// already calls shared_from_this.
std::shared_ptr<ui::StateBase> CorporatePolicyNotice::createState() const {
  return std::make_shared<CorporatePolicyNoticeState>();
}

}  // namespace korvel::app
