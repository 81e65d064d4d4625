#include "app/pages/sign_in/login_page.h"

#include <any>
#include <memory>
#include <utility>

#include "app/pages/password_reset/reset_password_page.h"
#include "app/pages/qr_sign_in/login_qr_page.h"
#include "app/pages/login_approval_wait/login_approval_wait_page.h"
#include "app/pages/sign_up/signup_page.h"
#include "app/services/auth/apple_sign_in_flow.h"
#include "app/services/auth/auth_calls.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/auth/alt_tile.h"
#include "app/widgets/auth/auth_controls.h"
#include "app/widgets/auth/auth_events.h"
#include "app/widgets/auth/auth_form_rules.h"
#include "app/widgets/auth/google_sign_in_entry.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv_qr/tv_qr_sign_in.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

ui::KeyRef namedKey(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

constexpr const char* kFailureEvent = "login_failed";

class LoginPageState final : public ui::State<LoginPage> {
 public:
  using Weak = std::weak_ptr<LoginPageState>;

  void initState() override {
    _email = std::make_shared<ui::TextEditingController>(widget().props.initialEmail.value_or(""));
    _password = std::make_shared<ui::TextEditingController>();
    _emailFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "login-email"});
    _passwordFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "login-password"});
    Weak weak = weakSelf();
    _flow.emplace(
        [weak] {
          auto self = weak.lock();
          return self && self->mounted() && self->_busy;
        },
        [weak] {
          if (auto self = weak.lock(); self && self->mounted()) self->setState([&] { self->_busy = false; });
        });
    AuthEvents::screenView("login");
    if (widget().props.autoStart == LoginAutoStart::google) {
      ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](time::MonoTime) {
        if (auto self = weak.lock(); self && self->mounted()) self->_google();
      });
    }
  }

  void dispose() override {
    _flow->dispose();
    _emailFocus->dispose();
    _passwordFocus->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const bool tv = TvDevice::isOn();
    ui::WidgetPtr form = ui::Column::create({
        .mainAxisSize = ui::MainAxisSize::min,
        .crossAxisAlignment = ui::CrossAxisAlignment::center,
        .children = content(texts, tv),
    });
    if (!tv) {
      form = ui::ConstrainedBox::create(
          {.constraints = ui::BoxConstraints{.maxWidth = kAuthFormMaxWidth}, .child = std::move(form)});
    }
    ui::WidgetPtr page = PrimaryBackground::create({
        .type = BgType::simple,
        .child = ui::GestureDetector::create({
            .onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create({
                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("login")})}),
                             ui::Expanded::create({.child = ui::SingleChildScrollView::create({
                                                       .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 32),
                                                       .child = ui::Center::create({.child = std::move(form)}),
                                                   })})},
            }),
        }),
    });
    return _flow->guardAuthRoute(std::move(page));
  }

 private:
  Weak weakSelf() { return std::static_pointer_cast<LoginPageState>(shared_from_this()); }

  ui::WidgetList content(const toolkit::l10n::Localizations& texts, bool tv) {
    ui::WidgetList children;
    if (tv) {
      Weak weak = weakSelf();
      children.push_back(TvQrSignIn::create({.onSignedIn = [weak] {
                                               if (auto self = weak.lock(); self && self->mounted()) self->close();
                                             },
                                             .deviceName = LoginPage::kTvDeviceName,
                                             .layout = QrSignInLayout::tv}));
      children.push_back(gap(16));
      children.push_back(BodySimpleText::create({.text = texts.tr("tv_qr_or_email"), .color = KorvelPalette::muted}));
      children.push_back(gap(16));
    }
    children.push_back(BodyTitleText::create({.text = texts.tr("login")}));
    children.push_back(gap(24));
    children.push_back(PrimaryTextField::create({
        .key = LoginPage::emailFieldKey(),
        .label = texts.tr("email"),
        .hint = texts.tr("type_your_email"),
        .controller = _email,
        .focusNode = _emailFocus,
        .keyboardType = ui::TextInputType::emailAddress,
        .autofillHints = {"email"},
        .textInputAction = ui::TextInputAction::next,
        .onSubmitted = [this](const std::string&) { _passwordFocus->requestFocus(); },
        .autocorrect = false,
        .enableSuggestions = false,
    }));
    children.push_back(gap(16));
    children.push_back(PrimaryTextField::create({
        .key = LoginPage::passwordFieldKey(),
        .label = texts.tr("password"),
        .hint = texts.tr("type_your_password"),
        .obscure = true,
        .controller = _password,
        .focusNode = _passwordFocus,
        .autofillHints = {"password"},
        .textInputAction = ui::TextInputAction::done,
        .onSubmitted = [this](const std::string&) { _login(_email->text(), _password->text()); },
    }));
    children.push_back(gap(4));
    children.push_back(ui::Align::create({
        .alignment = ui::AlignmentDirectional::centerEnd,
        .child = SecondaryTextButton::create({.key = LoginPage::forgotPasswordKey(),
                                              .label = texts.tr("forgot_password"),
                                              .onPressed = [this] { _openPasswordReset(); }}),
    }));
    children.push_back(gap(12));
    if (_busy) {
      children.push_back(ui::SizedBox::create({
          .height = 56,
          .child = ui::Center::create({.child = ui::CircularProgressIndicator::create({.key = LoginPage::progressKey()})}),
      }));
    } else {
      children.push_back(PrimaryTextButton::create({.key = LoginPage::signInButtonKey(),
                                                    .label = texts.tr("login"),
                                                    .onPressed = [this] { _login(_email->text(), _password->text()); }}));
    }
    if (_error) {
      children.push_back(gap(12));
      children.push_back(authErrorText(*_error, LoginPage::errorKey()));
    }
    children.push_back(gap(20));
    children.push_back(BodySimpleText::create({.text = texts.tr("or"), .color = KorvelPalette::muted}));
    children.push_back(gap(16));
    if (!tv) {
      children.push_back(dimmedWhileBusy(
          _busy, ui::Row::create({
                     .crossAxisAlignment = ui::CrossAxisAlignment::start,
                     .children = {ui::Expanded::create({.child = AltTile::create({.key = LoginPage::qrTileKey(),
                                                                                   .icon = AppIcons::qrCode,
                                                                                   .iconColor = KorvelPalette::accent,
                                                                                   .label = texts.tr("login_qr_button"),
                                                                                   .onTap = [this] { _signInWithQr(); }})}),
                                  ui::SizedBox::create({.width = 12}),
                                  ui::Expanded::create({.child = AltTile::create(
                                                            {.key = LoginPage::approvalTileKey(),
                                                             .icon = AppIcons::phonelinkLock,
                                                             .iconColor = KorvelPalette::caption,
                                                             .label = texts.tr("login_approval_button"),
                                                             .onTap = [this] { _confirmInApp(); }})})},
                 })));
      if (_approvalError) {
        children.push_back(gap(10));
        children.push_back(authErrorText(*_approvalError, LoginPage::approvalErrorKey()));
      }
      children.push_back(gap(16));
    }
    children.push_back(dimmedWhileBusy(
        _busy, ContinueWithGoogleButton::create({.key = LoginPage::googleButtonKey(), .onPressed = [this] { _google(); }})));
    children.push_back(gap(24));
    children.push_back(authLinkRow(texts.tr("don_t_have_an_account"), texts.tr("sign_up"), [this] { _openSignUp(); },
                                   LoginPage::signUpLinkKey()));
    return children;
  }

  std::string trimmedEmail() const { return std::string(text::trim(_email->text())); }
  void unfocus() { ui::FocusScope::of(context()).unfocus(); }

  // Closes the screen after a sign-in. As the application's first screen it stays: the
  // root replaces it with the home screen.
  void close() { MyNavigator::pop(context(), std::any(true)); }

  void showError(std::string error) {
    setState([&] { _error = std::move(error); });
  }

  // ---- e-mail and password ----

  void _login(const std::string& typedEmail, const std::string& password) {
    if (_busy) {
      log::debug("LOGIN", "sign-in pressed while one runs: ignored");
      return;
    }
    unfocus();
    _approvalError.reset();
    const std::string email(text::trim(typedEmail));
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
    if (email.empty() || password.empty()) {
      (email.empty() ? _emailFocus : _passwordFocus)->requestFocus();
      _failed("email", "empty_fields");
      showError(texts.tr("please_enter_data"));
      return;
    }
    if (!isEmailShape(email)) {
      _emailFocus->requestFocus();
      _failed("email", "invalid_email");
      showError(texts.tr("incorrect_email"));
      return;
    }
    if (!isAcceptablePassword(password)) {
      _failed("email", "short_password");
      showError(texts.tr("password_must_be_at_least_6_characters_long"));
      return;
    }
    setState([&] {
      _error.reset();
      _busy = true;
    });
    AuthenticationAttempt attempt = _flow->beginOwnedAuthAttempt();
    loginTask(weakSelf(), std::move(attempt), email, password).ignore();
  }

  static Task<> loginTask(Weak weak, AuthenticationAttempt attempt, std::string email, std::string password) {
    Future<DataOrFailure<>> signingIn = AuthCalls::signIn(attempt, std::move(email), std::move(password));
    const DataOrFailure<> result = co_await signingIn;
    std::shared_ptr<LoginPageState> self = weak.lock();
    if (!self) co_return;
    if (!self->mounted() || !attempt.isCurrent()) {
      self->_flow->finishOwnedAuthAttempt(attempt);
      co_return;
    }
    if (result.isSuccess()) {
      attempt.complete();
      self->setState([&] {
        self->_error.reset();
        self->_busy = false;
      });
      self->close();
      co_return;
    }
    self->_failed("email", result.code().value_or(""));
    self->setState([&] {
      self->_error = result.message().value_or("");
      self->_busy = false;
    });
  }

  void _failed(const std::string& method, const std::string& reason) { AuthEvents::failed(kFailureEvent, method, reason); }

  // ---- the alternatives ----

  void _confirmInApp() {
    if (_busy) return;
    unfocus();
    const std::string email = trimmedEmail();
    const bool valid = isEmailShape(email);
    AppActionEvents::send("login_approval_tapped", {{"valid_email", valid}}, true);
    if (!valid) {
      _failed("approval", email.empty() ? "empty_fields" : "invalid_email");
      setState([&] {
        _error.reset();
        _approvalError = ui::Localizations::of(context()).tr("login_approval_email_required");
      });
      _emailFocus->requestFocus();
      return;
    }
    setState([&] {
      _error.reset();
      _approvalError.reset();
    });
    approvalTask(weakSelf(), openLoginApprovalWait(context(), email)).ignore();
  }

  static Task<> approvalTask(Weak weak, Future<std::optional<bool>> closed) {
    const std::optional<bool> result = co_await closed;
    std::shared_ptr<LoginPageState> self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (result == true) {
      self->close();
    } else {
      self->_passwordFocus->requestFocus();
    }
  }

  void _signInWithQr() {
    if (_busy) return;
    AppActionEvents::send("login_qr_tapped", {{"mode", "show"}}, true);
    Future<std::any> closed = MyNavigator::pushToRight(context(), LoginPage::kQrRouteName, LoginQrPage::create({}));
    closeOnTrue(weakSelf(), std::move(closed)).ignore();
  }

  static Task<> closeOnTrue(Weak weak, Future<std::any> closed) {
    const std::any result = co_await closed;
    std::shared_ptr<LoginPageState> self = weak.lock();
    if (self && self->mounted() && ui::routeResultAs<bool>(result) == true) self->close();
  }

  void _google() {
    if (_busy) return;
    Weak weak = weakSelf();
    runGoogleSignIn({.liveContext = [weak]() -> ui::BuildContext* {
                       auto self = weak.lock();
                       return self && self->mounted() ? &self->context() : nullptr;
                     },
                     .flow = &*_flow,
                                .failureEvent = kFailureEvent,
                                .setBusy = [this](bool busy) { setState([&] { _busy = busy; }); },
                                .showError = [this](std::string error) { showError(std::move(error)); },
                                .clearError = [this] { setState([&] { _error.reset(); }); },
                                .signedIn = [this] { close(); }});
  }

  // ---- the other screens ----

  void _openPasswordReset() {
    MyNavigator::pushToRight(context(), ResetPasswordPage::kRouteName, ResetPasswordPage::create({})).ignore();
  }

  void _openSignUp() {
    Future<std::any> closed = MyNavigator::pushToRight(
        context(), SignupPage::kRouteName, SignupPage::create({.initialEmail = trimmedEmail(), .standalone = false}));
    signUpTask(weakSelf(), std::move(closed)).ignore();
  }

  static Task<> signUpTask(Weak weak, Future<std::any> closed) {
    const std::any result = co_await closed;
    std::shared_ptr<LoginPageState> self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (ui::routeResultAs<bool>(result) == true) {
      self->close();
    } else if (std::optional<std::string> email = ui::routeResultAs<std::string>(result)) {
      self->_email->setText(*email);
      self->setState([&] { self->_error.reset(); });
    }
  }

  std::shared_ptr<ui::TextEditingController> _email;
  std::shared_ptr<ui::TextEditingController> _password;
  ui::FocusNodePtr _emailFocus;
  ui::FocusNodePtr _passwordFocus;
  std::optional<std::string> _error;
  std::optional<std::string> _approvalError;
  bool _busy = false;
  std::optional<AppleSignInFlow> _flow;
};

}  // namespace

ui::KeyRef LoginPage::emailFieldKey() { return namedKey("login-email"); }
ui::KeyRef LoginPage::passwordFieldKey() { return namedKey("login-password"); }
ui::KeyRef LoginPage::signInButtonKey() { return namedKey("login-submit"); }
ui::KeyRef LoginPage::progressKey() { return namedKey("login-progress"); }
ui::KeyRef LoginPage::errorKey() { return namedKey("login-error"); }
ui::KeyRef LoginPage::approvalErrorKey() { return namedKey("login-approval-error"); }
ui::KeyRef LoginPage::forgotPasswordKey() { return namedKey("login-forgot-password"); }
ui::KeyRef LoginPage::qrTileKey() { return namedKey("login-qr-tile"); }
ui::KeyRef LoginPage::approvalTileKey() { return namedKey("login-approval-tile"); }
ui::KeyRef LoginPage::googleButtonKey() { return namedKey("login-google"); }
ui::KeyRef LoginPage::signUpLinkKey() { return namedKey("login-sign-up"); }

std::shared_ptr<ui::StateBase> LoginPage::createState() const { return std::make_shared<LoginPageState>(); }

}  // namespace korvel::app
