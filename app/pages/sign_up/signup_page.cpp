/*
 * Runs the sign-up form and the two ways out of it: a finished sign-up, which closes the page with
 * true, and the switch to signing in. Submitted text goes through local checks first, and only
 * input that passes them starts a detached coroutine which sends the request and brings the answer
 * back into the state. The e-mail and Google paths share one busy flag, one error text and one
 * sign-in flow object, so one blocks the other while it runs. Work that can finish after the page
 * has gone holds a weak pointer and checks that the page is still mounted before touching it.
 */
#include "app/pages/sign_up/signup_page.h"

#include <any>
#include <memory>
#include <utility>

#include "app/services/auth/apple_sign_in_flow.h"
#include "app/services/auth/auth_calls.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "app/widgets/auth/auth_controls.h"
#include "app/widgets/auth/auth_events.h"
#include "app/widgets/auth/auth_form_rules.h"
#include "app/widgets/auth/google_sign_in_entry.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/texts.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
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

// Makes a new key object on each call; the keys match by their string, so a test can call the same
// accessor again and find the widget.
ui::KeyRef namedKey(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Shared by the e-mail checks, the server's refusals and the Google path, so their failures are
// recorded under one event and differ by method and reason.
constexpr const char* kFailureEvent = "signup_failed";

// Must be owned by a shared_ptr, as createState arranges, because weakSelf() relies on
// shared_from_this(). initState fills the controllers, the focus nodes and _flow before the first
// build uses them.
class SignupPageState final : public ui::State<SignupPage> {
 public:
  using Weak = std::weak_ptr<SignupPageState>;

  void initState() override {
    // The initial address only seeds the field; from here on the controller holds the current
    // text, and submit() reads it from there.
    _email = std::make_shared<ui::TextEditingController>(widget().props.initialEmail.value_or(""));
    _password = std::make_shared<ui::TextEditingController>();
    _confirmation = std::make_shared<ui::TextEditingController>();
    _emailFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "signup-email"});
    _passwordFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "signup-password"});
    _confirmationFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "signup-confirmation"});
    Weak weak = weakSelf();
    // Both callbacks hold a weak pointer: a shared one kept inside _flow would make the state own
    // itself and never be freed. The first tells the flow whether a mounted page is busy, the
    // second lets it clear the busy flag; both do nothing useful once the page is gone.
    _flow.emplace(
        [weak] {
          auto self = weak.lock();
          return self && self->mounted() && self->_busy;
        },
        [weak] {
          if (auto self = weak.lock(); self && self->mounted()) self->setState([&] { self->_busy = false; });
        });
    AuthEvents::screenView("registration");
  }

  // Ends the flow together with the page. A sign-up still waiting for its answer then finds the
  // state unmounted or destroyed and drops the result.
  void dispose() override {
    _flow->dispose();
    _emailFocus->dispose();
    _passwordFocus->dispose();
    _confirmationFocus->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetPtr form = ui::ConstrainedBox::create({
        .constraints = ui::BoxConstraints{.maxWidth = kAuthFormMaxWidth},
        .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                     .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                     .children = content(texts)}),
    });
    // A tap on the background takes the focus away from the fields. The handler asks
    // this->context() when the tap comes, since the build's context parameter is a reference meant
    // for this call only.
    ui::WidgetPtr page = PrimaryBackground::create({
        .type = BgType::simple,
        .child = ui::GestureDetector::create({
            .onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create({
                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("create_account")})}),
                             ui::Expanded::create({.child = ui::SingleChildScrollView::create({
                                                       .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 32),
                                                       .child = ui::Center::create({.child = std::move(form)}),
                                                   })})},
            }),
        }),
    });
    // _flow is dereferenced without a check, which holds because initState has filled it before
    // any build.
    return _flow->guardAuthRoute(std::move(page));
  }

 private:
  // Works only once a shared_ptr owns the state, so it can be called from initState onwards but
  // not from a constructor.
  Weak weakSelf() { return std::static_pointer_cast<SignupPageState>(shared_from_this()); }

  // Builds the rows anew from _busy, _error and _emailTaken, so a change to one of these shows
  // only if it is made inside setState. The keyboard action leads from e-mail to password to
  // confirmation, and from there submits.
  ui::WidgetList content(const toolkit::l10n::Localizations& texts) {
    ui::WidgetList children{
        BodyTitleText::create({.text = texts.tr("create_account")}),
        gap(24),
        PrimaryTextField::create({
            .key = SignupPage::emailFieldKey(),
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
        }),
        gap(16),
        PrimaryTextField::create({
            .key = SignupPage::passwordFieldKey(),
            .label = texts.tr("password"),
            .hint = texts.tr("type_your_password"),
            .obscure = true,
            .controller = _password,
            .focusNode = _passwordFocus,
            .autofillHints = {"newPassword"},
            .textInputAction = ui::TextInputAction::next,
            .onSubmitted = [this](const std::string&) { _confirmationFocus->requestFocus(); },
        }),
        gap(16),
        PrimaryTextField::create({
            .key = SignupPage::confirmationFieldKey(),
            .label = texts.tr("confirm_password"),
            .hint = texts.tr("type_your_password_again"),
            .obscure = true,
            .controller = _confirmation,
            .focusNode = _confirmationFocus,
            .autofillHints = {"newPassword"},
            .textInputAction = ui::TextInputAction::done,
            .onSubmitted = [this](const std::string&) { submit(); },
        }),
        gap(24),
    };
    // The indicator takes the button's place, but the confirmation field's keyboard action can
    // still call submit() meanwhile. That is why _signUp checks _busy itself and doesn't rely on
    // the button being absent.
    if (_busy) {
      children.push_back(ui::SizedBox::create({
          .height = 56,
          .child = ui::Center::create({.child = ui::CircularProgressIndicator::create({.key = SignupPage::progressKey()})}),
      }));
    } else {
      children.push_back(PrimaryTextButton::create(
          {.key = SignupPage::signUpButtonKey(), .label = texts.tr("sign_up"), .onPressed = [this] { submit(); }}));
    }
    if (_error) {
      children.push_back(gap(12));
      children.push_back(authErrorText(*_error, SignupPage::errorKey()));
    }
    // Follows its own flag and not the error text, because other failures also set _error but must
    // not offer this button.
    if (_emailTaken) {
      children.push_back(gap(8));
      children.push_back(TriplyTextButton::create({.key = SignupPage::signInWithThisEmailKey(),
                                                   .label = texts.tr("sign_in_with_this_email"),
                                                   .onPressed = [this] { _signInWithTakenEmail(); }}));
    }
    children.push_back(gap(20));
    children.push_back(dimmedWhileBusy(
        _busy, ContinueWithGoogleButton::create({.key = SignupPage::googleButtonKey(), .onPressed = [this] { _google(); }})));
    children.push_back(gap(24));
    // Shares its handler with the button for a registered address, so the plain login link also
    // carries along whatever address has been typed.
    children.push_back(authLinkRow(texts.tr("already_have_an_account"), texts.tr("login"),
                                   [this] { _signInWithTakenEmail(); }, SignupPage::loginLinkKey()));
    return children;
  }

  // All three arguments are strings, so the compiler won't notice a swapped pair: the order is
  // confirmation, e-mail, password.
  void submit() { _signUp(_confirmation->text(), _email->text(), _password->text()); }
  // The result's type tells the opener what happened: true means signed in, a string is the
  // address to sign in with.
  void close(std::any result) { MyNavigator::pop(context(), std::move(result)); }
  void _failed(const std::string& method, const std::string& reason) { AuthEvents::failed(kFailureEvent, method, reason); }

  // Checks from the cheapest to the most specific and stops at the first failure, so one press
  // gives one message, one recorded reason and one focused field. For "new@korvel" with the
  // password "123", only the address is reported.
  void _signUp(const std::string& confirmation, const std::string& typedEmail, const std::string& password) {
    if (_busy) {
      log::debug("LOGIN", "sign-up pressed while one runs: ignored");
      return;
    }
    const std::string email(text::trim(typedEmail));
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
    if (email.empty() || password.empty() || confirmation.empty()) {
      if (email.empty()) {
        // Focus goes to the first empty field from the top. In the second branch the password is
        // filled, so the confirmation must be the empty one; with an address, no password and a
        // confirmation, the last branch picks the password.
        _emailFocus->requestFocus();
      } else if (!password.empty()) {
        _confirmationFocus->requestFocus();
      } else {
        _passwordFocus->requestFocus();
      }
      _failed("email", "empty_fields");
      setState([&] { _error = texts.tr("please_enter_data"); });
      return;
    }
    // Clears the last answer before the remaining checks, so the offer to sign in with a
    // registered address doesn't stay beside an unrelated complaint about the new input.
    setState([&] {
      _error.reset();
      _emailTaken = false;
    });
    // Captures locals by reference, so it may only be called within this function and must not be
    // stored or handed to the coroutine.
    auto refuse = [&](const ui::FocusNodePtr& focus, const char* reason, const char* message) {
      focus->requestFocus();
      _failed("email", reason);
      setState([&] { _error = texts.tr(message); });
    };
    if (!isEmailShape(email)) return refuse(_emailFocus, "invalid_email", "incorrect_email");
    if (!isAcceptablePassword(password)) {
      return refuse(_passwordFocus, "short_password", "password_must_be_at_least_6_characters_long");
    }
    // Compares the exact texts and comes after the length check, so two equal but too short
    // passwords are reported as short.
    if (password != confirmation) return refuse(_confirmationFocus, "password_mismatch", "the_passwords_do_not_match");
    // Set before the task starts, so a second press is already turned away at the top of this
    // function.
    setState([&] { _busy = true; });
    AuthenticationAttempt attempt = _flow->beginOwnedAuthAttempt();
    // Nobody waits for the task; it reports through the state alone. It gets its own copies of the
    // strings because it outlives this call.
    signUpTask(weakSelf(), std::move(attempt), confirmation, email, MyAPI::languageCode(), password).ignore();
  }

  // Static, with its parameters taken by value: they live in the coroutine's frame, whereas `this`
  // or a reference could dangle after the wait.
  static Task<> signUpTask(Weak weak, AuthenticationAttempt attempt, std::string confirmation, std::string email,
                           std::string language, std::string password) {
    Future<DataOrFailure<>> signingUp = AuthCalls::signUp(attempt, std::move(confirmation), std::move(email),
                                                          std::move(language), std::move(password));
    const DataOrFailure<> result = co_await signingUp;
    std::shared_ptr<SignupPageState> self = weak.lock();
    // Without a state there is nothing left to update, and the flow it owned went with it.
    if (!self) co_return;
    // Even a successful answer is dropped here if the page has been left or another attempt has
    // taken over. The attempt is handed back to the flow without a rebuild or a pop.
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
      self->close(std::any(true));
      co_return;
    }
    const std::string message = result.message().value_or("");
    // The same constant identifies the reply and is the translation key for its text. Other
    // messages are shown as they arrived, without translation.
    if (message == AuthCalls::kEmailAlreadyRegistered) {
      self->_failed("email", "email_taken");
      self->setState([&] {
        self->_emailTaken = true;
        // Looks the texts up after the wait, through the mounted page's context, so no reference
        // is carried across the suspension.
        self->_error = ui::Localizations::of(self->context()).tr(AuthCalls::kEmailAlreadyRegistered);
        self->_busy = false;
      });
      co_return;
    }
    self->_failed("email", result.code().value_or(""));
    self->setState([&] {
      self->_error = message;
      self->_busy = false;
    });
  }

  // Serves both the login link and the registered-address button. With standalone false it pops
  // with the trimmed address, even an empty one; otherwise it pushes the sign-in page and keeps
  // this one beneath it.
  void _signInWithTakenEmail() {
    const std::string email(text::trim(_email->text()));
    if (!widget().props.standalone) {
      close(std::any(email));
      return;
    }
    const auto& signInPage = ApprovalScreenLinks::instance().signInPage;
    // The page builder is looked up at run time and may be unset; the tap then does nothing.
    if (!signInPage) return;
    Future<std::any> closed =
        MyNavigator::pushToRight(context(), ApprovalScreenLinks::kSignInRoute, signInPage(email));
    signInTask(weakSelf(), std::move(closed)).ignore();
  }

  static Task<> signInTask(Weak weak, Future<std::any> closed) {
    const std::any result = co_await closed;
    std::shared_ptr<SignupPageState> self = weak.lock();
    // Closes only on a true result. Coming back from the sign-in page in another way leaves the
    // sign-up form open with its text.
    if (self && self->mounted() && ui::routeResultAs<bool>(result) == true) self->close(std::any(true));
  }

  void _google() {
    // Uses the same flag as the e-mail path, so neither can start while the other runs.
    if (_busy) return;
    Weak weak = weakSelf();
    // liveContext yields null once the page is unmounted, so a context isn't held across the
    // sign-in. The flow pointer refers into _flow and is valid only as long as this state lives.
    runGoogleSignIn({.liveContext = [weak]() -> ui::BuildContext* {
                       auto self = weak.lock();
                       return self && self->mounted() ? &self->context() : nullptr;
                     },
                     .flow = &*_flow,
                     .failureEvent = kFailureEvent,
                     .setBusy = [this](bool busy) { setState([&] { _busy = busy; }); },
                     .showError = [this](std::string error) { setState([&] { _error = std::move(error); }); },
                     .clearError = [this] { setState([&] { _error.reset(); }); },
                     .signedIn = [this] { close(std::any(true)); }});
  }

  std::shared_ptr<ui::TextEditingController> _email;
  std::shared_ptr<ui::TextEditingController> _password;
  std::shared_ptr<ui::TextEditingController> _confirmation;
  ui::FocusNodePtr _emailFocus;
  ui::FocusNodePtr _passwordFocus;
  ui::FocusNodePtr _confirmationFocus;
  // No value means no error row; a new submission that has all fields filled resets it before its
  // checks.
  std::optional<std::string> _error;
  // Set only by the reply that the address is registered, and kept apart from _error because it
  // decides whether the extra sign-in button is shown.
  bool _emailTaken = false;
  bool _busy = false;
  // Optional because its callbacks need weakSelf(), which isn't available during construction;
  // initState fills it once.
  std::optional<AppleSignInFlow> _flow;
};

}  // namespace

// These strings are what the tests search by. They equal the debug labels of the focus nodes in
// three cases, but nothing links the two, so changing one leaves the other as it was.
ui::KeyRef SignupPage::emailFieldKey() { return namedKey("signup-email"); }
ui::KeyRef SignupPage::passwordFieldKey() { return namedKey("signup-password"); }
ui::KeyRef SignupPage::confirmationFieldKey() { return namedKey("signup-confirmation"); }
ui::KeyRef SignupPage::signUpButtonKey() { return namedKey("signup-submit"); }
ui::KeyRef SignupPage::progressKey() { return namedKey("signup-progress"); }
ui::KeyRef SignupPage::errorKey() { return namedKey("signup-error"); }
ui::KeyRef SignupPage::signInWithThisEmailKey() { return namedKey("signup_sign_in_with_this_email"); }
ui::KeyRef SignupPage::googleButtonKey() { return namedKey("signup-google"); }
ui::KeyRef SignupPage::loginLinkKey() { return namedKey("signup-login"); }

std::shared_ptr<ui::StateBase> SignupPage::createState() const { return std::make_shared<SignupPageState>(); }

}  // namespace korvel::app
