#include "app/pages/email_change/email_change_page.h"

#include <algorithm>
#include <regex>
#include <string>
#include <utility>

#include "app/pages/email_change/email_change_parts.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/texts.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::l10n::Localizations;
using namespace email_change_parts;

namespace {

enum class Step { loading, unavailable, form, code, done };

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

const std::regex& emailShape() {
  static const std::regex shape(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  return shape;
}

std::string digitsOnly(const std::string& text, int most) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9' && static_cast<int>(out.size()) < most) out.push_back(c);
  }
  return out;
}

std::string resultOf(const std::string& code) {
  if (code == "email_change_rate_limited") return "rate_limited";
  for (const char* kept : {"invalid_code", "code_expired", "invalid_password", "provider_reauth_required", "email_unavailable"}) {
    if (code == kept) return code;
  }
  return "error";
}

class EmailChangePageState final : public ui::State<EmailChangePage> {
 public:
  void initState() override {
    _codeListener = _code->addListener([this] { keepCodeDigits(); });
    load(self(), true).ignore();
  }

  void dispose() override {
    _timer.cancel();
    _code->removeListener(_codeListener);
    ui::State<EmailChangePage>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Localizations& texts = ui::Localizations::of(context);
    ui::WidgetPtr back = PrimaryIconButton::create({.icon = ui::Icons::arrowBack, .onPressed = [this] { leave(); }});
    return ui::PopScope::create(
        {.canPop = false,
         .onPopInvoked = [this](bool didPop) {
           if (!didPop) leave();
         },
         .child = PrimaryBackground::create({.child = ui::GestureDetector::create(
             {.onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
              .behavior = ui::HitTestBehavior::translucent,
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create({.automaticallyImplyLeading = false, .leading = back}),
                                ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                          {.padding = ui::EdgeInsets::fromLTRB(20, 4, 20, 28),
                                                           .child = content(texts)})})}})})})});
  }

 private:
  std::shared_ptr<EmailChangePageState> self() {
    return std::static_pointer_cast<EmailChangePageState>(shared_from_this());
  }
  const EmailChangeApiGateway& gateway() {
    if (!_gateway) _gateway = widget().props.gateway ? widget().props.gateway : std::make_shared<const EmailChangeApiGateway>();
    return *_gateway;
  }

  // ----- what each step shows -----

  std::string providerName() const { return _state && _state->provider == "apple" ? "Apple" : "Google"; }
  bool reauthNeeded() const {
    return _state && _state->confirmation == EmailChangeConfirm::provider && !_state->providerFresh;
  }
  bool passwordAsked() const { return !_state || _state->confirmation != EmailChangeConfirm::provider; }

  ui::WidgetPtr content(const Localizations& texts) {
    ui::WidgetList children;
    children.push_back(header(texts));
    children.push_back(ui::SizedBox::create({.height = 20}));
    switch (_step) {
      case Step::loading:
        children.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({})}));
        break;
      case Step::unavailable:
        unavailable(texts, children);
        break;
      case Step::form:
        form(texts, children);
        break;
      case Step::code:
        codeStep(texts, children);
        break;
      case Step::done:
        children.push_back(infoCard(ui::IconData{0xe86c},
                                    texts.tr("email_change_success", {{"email", _newEmail}}), CardTone::ok,
                                    key("email-change-success")));
        children.push_back(ui::SizedBox::create({.height = 20}));
        children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
            {.key = key("email-change-done"), .label = texts.tr("email_change_done"), .onPressed = [this] { leave(); }})}));
        break;
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = children});
  }

  ui::WidgetPtr header(const Localizations& texts) {
    ui::WidgetList rows;
    const ui::IconData icon = _step == Step::done ? ui::IconData{0xe876}
                              : _step == Step::code ? ui::IconData{0xe151}
                                                    : ui::IconData{0xe0be};
    rows.push_back(ui::Center::create({.child = badge(icon, _step == Step::done)}));
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(cardText(texts.tr("email_change_title"), KorvelPalette::white, 22, ui::FontWeight::w600,
                            ui::TextAlign::center));
    if (_step == Step::form || _step == Step::code || _step == Step::done) {
      const int index = _step == Step::form ? 0 : _step == Step::code ? 1 : 3;
      rows.push_back(ui::SizedBox::create({.height = 16}));
      rows.push_back(stepper(index, {texts.tr("email_change_step_address"), texts.tr("email_change_step_code"),
                                     texts.tr("email_change_step_done")}));
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = rows});
  }

  void errorLine(ui::WidgetList& children) {
    if (!_errorLine) return;
    children.push_back(ui::SizedBox::create({.height = 10}));
    children.push_back(cardText(*_errorLine, KorvelPalette::warning, 14, ui::FontWeight::w500, std::nullopt,
                                key("email-change-error")));
  }

  void unavailable(const Localizations& texts, ui::WidgetList& children) {
    const EmailChangeFailure failure = _loadFailure.value_or(EmailChangeFailure{.errorCode = "error"});
    children.push_back(infoCard(ui::Icons::error, emailChangeFailureText(texts, failure, providerName()),
                                CardTone::error, key("email-change-unavailable")));
    children.push_back(ui::SizedBox::create({.height = 20}));
    if (_sessionExpired) {
      children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
          {.key = key("email-change-sign-in"), .label = texts.tr("email_change_sign_in_again"),
           .onPressed = [this] { signInAgain(self()).ignore(); }})}));
    } else if (failure.errorCode != "other_account") {
      children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
          {.key = key("email-change-retry"), .label = texts.tr("retry"), .onPressed = [this] {
             load(self(), false).ignore();
           }})}));
    }
  }

  void form(const Localizations& texts, ui::WidgetList& children) {
    children.push_back(infoCard(ui::IconData{0xe0be},
                                texts.tr("email_change_current", {{"email", _state ? _state->email : ""}}),
                                CardTone::neutral, key("email-change-current")));
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(ui::Center::create({.child = PrimaryTextField::create(
        {.key = key("email-change-new"), .label = texts.tr("email_change_new_label"),
         .hint = texts.tr("email_change_new_hint"), .controller = _address,
         .keyboardType = ui::TextInputType::emailAddress, .autofillHints = {"email"},
         .textInputAction = passwordAsked() ? ui::TextInputAction::next : ui::TextInputAction::done,
         .onSubmitted = [this](const std::string&) {
           if (!passwordAsked()) submitForm();
         },
         .autocorrect = false, .enableSuggestions = false})}));
    if (passwordAsked()) {
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(ui::Center::create({.child = PrimaryTextField::create(
          {.key = key("email-change-password"), .label = texts.tr("email_change_password_label"),
           .hint = texts.tr("email_change_password_hint"), .obscure = true, .controller = _password,
           .autofillHints = {"password"}, .onSubmitted = [this](const std::string&) { submitForm(); },
           .autocorrect = false, .enableSuggestions = false})}));
    }
    if (reauthNeeded()) {
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(infoCard(ui::IconData{0xe897},
                                  texts.tr("email_change_reauth_text", {{"provider", providerName()}}),
                                  CardTone::neutral, key("email-change-reauth-text")));
    }
    errorLine(children);
    children.push_back(ui::SizedBox::create({.height = 18}));
    if (_busy) {
      children.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({})}));
    } else if (reauthNeeded()) {
      children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
          {.key = key("email-change-reauth"),
           .label = texts.tr("email_change_reauth_button", {{"provider", providerName()}}),
           .onPressed = [this] { submitForm(); }})}));
    } else {
      children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
          {.key = key("email-change-get-code"), .label = texts.tr("email_change_get_code"),
           .onPressed = [this] { submitForm(); }})}));
    }
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {ui::Icon::create({.icon = ui::IconData{0xe897}, .size = 16, .color = KorvelPalette::dimCaption}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = cardText(
                                                texts.tr(_state && _state->typoFix ? "email_change_hint_typo"
                                                                                   : "email_change_hint"),
                                                KorvelPalette::dimCaption, 13, ui::FontWeight::w400, std::nullopt,
                                                key("email-change-hint"))})}}));
  }

  void codeStep(const Localizations& texts, ui::WidgetList& children) {
    const int length = _challenge ? _challenge->codeLength : 6;
    const long long lifetime = _state ? _state->codeTtlSeconds : (_challenge ? _challenge->expiresIn : 900);
    children.push_back(infoCard(ui::IconData{0xe151},
                                texts.tr("email_change_code_sent",
                                         {{"email", _challenge ? _challenge->newEmailMasked : ""},
                                          {"minutes", std::to_string(emailChangeMinutes(lifetime))}}),
                                CardTone::neutral, key("email-change-code-sent")));
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(cardText(texts.tr("email_change_code_label"), KorvelPalette::caption, 14, ui::FontWeight::w500));
    children.push_back(ui::SizedBox::create({.height = 8}));
    std::string hint;
    for (int i = 0; i < length; ++i) hint += i ? " \u2022" : "\u2022";
    children.push_back(ui::Center::create({.child = codeFieldFrame(
        PrimaryTextField::create({.key = key("email-change-code"), .label = "", .hint = hint, .controller = _code,
                                  .keyboardType = ui::TextInputType::number, .autofillHints = {"one-time-code"},
                                  .onSubmitted = [this](const std::string&) { confirm(); },
                                  .autocorrect = false, .enableSuggestions = false}),
        _errorLine.has_value())}));
    errorLine(children);
    children.push_back(ui::SizedBox::create({.height = 18}));
    if (_busy) {
      children.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({})}));
      return;
    }
    children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
        {.key = key("email-change-confirm"), .label = texts.tr("email_change_confirm"), .onPressed = [this] { confirm(); }})}));
    children.push_back(ui::SizedBox::create({.height = 12}));
    if (!_requestedFor.empty()) {
      if (_secondsLeft > 0) {
        const double fraction = _startedFrom > 0 ? static_cast<double>(_secondsLeft) / _startedFrom : 0;
        children.push_back(resendWait(texts.tr("email_change_resend_in", {{"seconds", std::to_string(_secondsLeft)}}),
                                      fraction, key("email-change-resend-wait")));
      } else {
        children.push_back(ui::Center::create({.child = outlinePill(texts.tr("email_change_resend"), [this] {
                                                 start(self(), true).ignore();
                                               }, key("email-change-resend"))}));
      }
    } else {
      children.push_back(ui::Center::create({.child = TriplyTextButton::create(
          {.key = key("email-change-other-address"), .label = texts.tr("email_change_other_address"),
           .onPressed = [this] { toForm(); }})}));
    }
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(ui::Center::create({.child = SecondaryTextButton::create(
        {.key = key("email-change-cancel"), .label = texts.tr("email_change_cancel"), .onPressed = [this] { cancelCode(); }})}));
  }

  // ----- the flow -----

  json::Json eventProperties(json::Json extras = json::Json::object()) const {
    json::Json properties{{"source", widget().props.source}};
    if (_state) {
      properties["confirm"] = std::string(emailChangeConfirmName(_state->confirmation));
      properties["typo_fix"] = _state->typoFix;
    }
    for (auto it = extras.begin(); it != extras.end(); ++it) properties[it.key()] = it.value();
    return properties;
  }
  void event(const std::string& name, json::Json extras = json::Json::object()) const {
    AppActionEvents::send(name, eventProperties(std::move(extras)));
  }

  void keepCodeDigits() {
    const int length = _challenge ? _challenge->codeLength : 6;
    const std::string kept = digitsOnly(_code->text(), std::max(length, 0));
    if (kept != _code->text()) _code->setText(kept);
  }

  void showError(std::optional<std::string> text) {
    if (mounted()) setState([&] { _errorLine = std::move(text); });
  }

  static Task<> load(std::shared_ptr<EmailChangePageState> self, bool first) {
    self->setState([&] {
      self->_step = Step::loading;
      self->_errorLine.reset();
      self->_sessionExpired = false;
    });
    Future<EmailChangeResult<EmailChangeState>> loading = self->gateway().state();
    const EmailChangeResult<EmailChangeState> loaded = co_await loading;
    if (!self->mounted()) co_return;
    if (loaded.ok()) {
      self->_state = loaded.value();
      if (first) self->event("email_change_opened");
      if (self->_state->pending) {
        self->_challenge = EmailChangeChallenge::fromPending(*self->_state->pending);
        self->_requestedFor.clear();
        self->startResendTimer(self->_state->pending->resendIn);
        self->setState([&] { self->_step = Step::code; });
      } else {
        self->setState([&] { self->_step = Step::form; });
      }
      co_return;
    }
    if (first) self->event("email_change_opened");
    self->setState([&] {
      self->_loadFailure = loaded.failure();
      self->_step = Step::unavailable;
      self->_sessionExpired = loaded.failure().errorCode == "session_confirmation_required";
    });
  }

  void startResendTimer(int seconds) {
    _timer.cancel();
    seconds = std::max(seconds, 0);
    _secondsLeft = seconds;
    _startedFrom = seconds;
    if (seconds <= 0) return;
    std::weak_ptr<EmailChangePageState> weak = self();
    _timer = toolkit::async::Timer::periodic(std::chrono::seconds(1), [weak] {
      std::shared_ptr<EmailChangePageState> state = weak.lock();
      if (!state || !state->mounted()) return;
      state->setState([&] { state->_secondsLeft = std::max(state->_secondsLeft - 1, 0); });
      if (state->_secondsLeft == 0) state->_timer.cancel();
    });
  }

  void submitForm() {
    if (_busy) return;
    ui::FocusScope::of(context()).unfocus();
    if (!validateForm()) return;
    if (reauthNeeded()) {
      reauthThenStart(self()).ignore();
    } else {
      start(self(), false).ignore();
    }
  }

  bool validateForm() {
    const Localizations& texts = ui::Localizations::of(context());
    const std::string address(text::trim(_address->text()));
    if (!std::regex_match(address, emailShape())) {
      showError(texts.tr("email_change_err_invalid_email"));
      return false;
    }
    if (_state && text::trimmedAsciiLower(address) == text::trimmedAsciiLower(_state->email)) {
      showError(texts.tr("email_change_err_same_email"));
      return false;
    }
    if (passwordAsked() && _password->text().empty()) {
      showError(texts.tr("email_change_err_password_required"));
      return false;
    }
    showError(std::nullopt);
    return true;
  }

  static Task<> start(std::shared_ptr<EmailChangePageState> self, bool resend) {
    if (resend && self->_requestedFor.empty()) {
      self->toForm();
      co_return;
    }
    const std::string address = resend ? self->_requestedFor : std::string(text::trim(self->_address->text()));
    self->setState([&] {
      self->_busy = true;
      self->_errorLine.reset();
    });
    const std::string language =
        toolkit::l10n::canonicalLanguageCode(ui::Localizations::of(self->context()).languageCode());
    std::optional<std::string> password;
    if (self->passwordAsked()) password = self->_password->text();
    Future<EmailChangeResult<EmailChangeChallenge>> starting =
        self->gateway().start(language, address, password, self->widget().props.source);
    const EmailChangeResult<EmailChangeChallenge> started = co_await starting;
    if (!self->mounted()) co_return;
    if (started.ok()) {
      self->event("email_change_code_requested", {{"resend", resend}});
      self->_challenge = started.value();
      self->_requestedFor = address;
      self->_code->clear();
      self->startResendTimer(started.value().resendIn);
      self->setState([&] {
        self->_busy = false;
        self->_step = Step::code;
      });
      co_return;
    }
    const EmailChangeFailure& failure = started.failure();
    self->event("email_change_result", {{"result", resultOf(failure.errorCode)}, {"error_code", failure.errorCode}});
    const std::string text =
        emailChangeFailureText(ui::Localizations::of(self->context()), failure, self->providerName());
    self->setState([&] {
      self->_busy = false;
      if (failure.errorCode == "provider_reauth_required" && self->_state) {
        self->_state->confirmation = EmailChangeConfirm::provider;
        self->_state->providerFresh = false;
        self->_state->pending.reset();
        self->_step = Step::form;
      } else if (failure.errorCode == "invalid_password" || failure.errorCode == "password_required") {
        self->_step = Step::form;
        self->_password->clear();
      }
      self->_errorLine = text;
    });
  }

  static Task<> reauthThenStart(std::shared_ptr<EmailChangePageState> self) {
    const std::string provider = self->_state && !self->_state->provider.empty() ? self->_state->provider : "google";
    self->event("email_change_reauth_started", {{"provider", provider}});
    self->setState([&] { self->_busy = true; });
    EmailChangeReauth outcome = EmailChangeReauth::failed;
    try {
      Task<EmailChangeReauth> reauth = runReauth(self, provider);
      outcome = co_await reauth;
    } catch (...) {
      outcome = EmailChangeReauth::failed;
    }
    if (!self->mounted()) co_return;
    const char* result = outcome == EmailChangeReauth::ok ? "ok" : outcome == EmailChangeReauth::cancelled ? "cancelled" : "failed";
    self->event("email_change_reauth_result", {{"provider", provider}, {"result", result}});
    const Localizations& texts = ui::Localizations::of(self->context());
    self->setState([&] {
      self->_busy = false;
      if (outcome == EmailChangeReauth::failed) {
        self->_errorLine = texts.tr("email_change_err_reauth_failed", {{"provider", self->providerName()}});
      } else if (outcome == EmailChangeReauth::otherAccount) {
        self->_loadFailure = EmailChangeFailure{.errorCode = "other_account"};
        self->_sessionExpired = false;
        self->_step = Step::unavailable;
      }
    });
    if (outcome == EmailChangeReauth::ok) co_await start(self, false);
  }

  static Task<EmailChangeReauth> runReauth(std::shared_ptr<EmailChangePageState> self, std::string provider) {
    const std::string before = MyAPI::_accessTokenOwner(MyAPI::accessToken);
    Future<std::optional<bool>> signingIn = MyNavigator::pushToRight<bool>(
        self->context(), LoginPage::kRouteName,
        LoginPage::create({.autoStart = provider == "apple" ? LoginAutoStart::apple : LoginAutoStart::google}));
    const std::optional<bool> signedIn = co_await signingIn;
    if (signedIn != true) co_return EmailChangeReauth::cancelled;
    if (!before.empty() && MyAPI::_accessTokenOwner(MyAPI::accessToken) != before) co_return EmailChangeReauth::otherAccount;
    co_return EmailChangeReauth::ok;
  }

  void confirm() {
    if (_busy || !_challenge) return;
    const std::string code(text::trim(_code->text()));
    if (static_cast<int>(code.size()) != _challenge->codeLength) {
      showError(ui::Localizations::of(context()).tr("email_change_err_code_length"));
      return;
    }
    ui::FocusScope::of(context()).unfocus();
    confirmTask(self(), code).ignore();
  }

  static Task<> confirmTask(std::shared_ptr<EmailChangePageState> self, std::string code) {
    self->event("email_change_code_submitted");
    self->setState([&] {
      self->_busy = true;
      self->_errorLine.reset();
    });
    Future<EmailChangeResult<EmailChangeConfirmed>> confirming = self->gateway().confirm(self->_challenge->challengeId, code);
    const EmailChangeResult<EmailChangeConfirmed> confirmed = co_await confirming;
    if (!self->mounted()) co_return;
    if (confirmed.ok()) {
      self->_closed = true;
      self->_timer.cancel();
      self->event("email_change_result", {{"result", "changed"}});
      self->setState([&] {
        self->_busy = false;
        self->_newEmail = confirmed.value().email;
        self->_step = Step::done;
      });
      co_return;
    }
    const EmailChangeFailure& failure = confirmed.failure();
    self->event("email_change_result", {{"result", resultOf(failure.errorCode)}, {"error_code", failure.errorCode}});
    const std::string text = emailChangeFailureText(ui::Localizations::of(self->context()), failure, self->providerName());
    self->_code->clear();
    if (failure.errorCode == "code_expired") {
      self->_timer.cancel();
      self->_secondsLeft = 0;
    }
    self->setState([&] {
      self->_busy = false;
      self->_errorLine = text;
      if (failure.errorCode == "email_unavailable") {
        self->_challenge.reset();
        self->_step = Step::form;
      }
    });
  }

  void toForm() {
    _timer.cancel();
    _secondsLeft = 0;
    setState([&] {
      _challenge.reset();
      _code->clear();
      _errorLine.reset();
      _step = Step::form;
    });
  }

  void cancelCode() {
    event("email_change_cancelled", {{"step", "code"}});
    _closed = true;
    if (_challenge) gateway().cancel(_challenge->challengeId).ignore();
    MyNavigator::pop(context(), std::any(false));
  }

  void leave() {
    if (_step != Step::done && _step != Step::loading && !_closed) {
      event("email_change_cancelled", {{"step", _step == Step::code ? "code" : "form"}});
    }
    _closed = true;
    MyNavigator::pop(context(), std::any(_step == Step::done));
  }

  static Task<> signInAgain(std::shared_ptr<EmailChangePageState> self) {
    Future<std::optional<bool>> signingIn =
        MyNavigator::pushToRight<bool>(self->context(), LoginPage::kRouteName, LoginPage::create({}));
    const std::optional<bool> signedIn = co_await signingIn;
    if (signedIn == true && self->mounted()) co_await load(self, false);
  }

  Step _step = Step::loading;
  std::shared_ptr<const EmailChangeApiGateway> _gateway;
  std::optional<EmailChangeState> _state;
  std::optional<EmailChangeFailure> _loadFailure;
  std::optional<EmailChangeChallenge> _challenge;
  std::string _requestedFor;
  std::string _newEmail;
  std::optional<std::string> _errorLine;
  bool _sessionExpired = false;
  bool _busy = false;
  int _secondsLeft = 0;
  int _startedFrom = 0;
  toolkit::async::Timer _timer;
  bool _closed = false;
  std::shared_ptr<ui::TextEditingController> _address = std::make_shared<ui::TextEditingController>();
  std::shared_ptr<ui::TextEditingController> _password = std::make_shared<ui::TextEditingController>();
  std::shared_ptr<ui::TextEditingController> _code = std::make_shared<ui::TextEditingController>();
  toolkit::async::ChangeNotifier::ListenerId _codeListener{};
};

}  // namespace

int emailChangeMinutes(long long seconds) {
  const long long minutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
  return static_cast<int>(std::clamp<long long>(minutes, 1, 1440));
}

std::string emailChangeFailureText(const Localizations& texts, const EmailChangeFailure& failure,
                                   const std::string& providerName) {
  const std::string& code = failure.errorCode;
  if (code == "provider_reauth_required") return texts.tr("email_change_reauth_text", {{"provider", providerName}});
  if (code == "email_change_rate_limited") {
    return texts.tr("email_change_err_rate_limited",
                    {{"minutes", std::to_string(emailChangeMinutes(failure.retryAfter.value_or(3600)))}});
  }
  if (code == "email_change_unavailable" || code == "not_supported") return texts.tr("email_change_err_unavailable");
  if (code == "invalid_code") {
    if (failure.attemptsLeft) {
      return texts.tr("email_change_err_invalid_code", {{"count", std::to_string(*failure.attemptsLeft)}});
    }
    return texts.tr("email_change_err_invalid_code_plain");
  }
  if (code == "session_confirmation_required") return texts.tr("email_change_err_session");
  for (const char* plain : {"invalid_email", "same_email", "password_required", "invalid_password", "account_unavailable",
                            "code_expired", "email_unavailable", "other_account", "network"}) {
    if (code == plain) return texts.tr(std::string("email_change_err_") + plain);
  }
  return texts.tr("email_change_err_generic");
}

std::shared_ptr<ui::StateBase> EmailChangePage::createState() const { return std::make_shared<EmailChangePageState>(); }

}  // namespace korvel::app
