/*
 * Builds the account deletion screen and carries a deletion from the billing notices through to
 * the final request. An AccountDeletionController holds the stage, error and confirmation mode,
 * while the state class keeps what belongs to the screen: typed text, billing data, a local error
 * and two progress flags. Controller and session changes arrive through listeners, and each
 * rebuild works out afresh which controls to offer. Depending on mode and stage, the user enrolls
 * with an emailed code, starts a browser step, or goes through a confirmation dialog that leads to
 * the delete call. The asynchronous steps hold the page alive and check that it is still mounted
 * before touching it after a wait.
 */
#include "app/pages/delete_account/delete_account_page.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/models/account_deletion/account_deletion_error.h"
#include "app/pages/delete_account/delete_account_parts.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/account_deletion/account_deletion_api_gateway.h"
#include "app/services/account_deletion/account_deletion_calls.h"
#include "app/services/account_deletion/account_deletion_controller.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/entry/store_page_link.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using Stage = AccountDeletionStage;
using Mode = AccountDeletionMode;

namespace {

// Lower bound tested on the page before the confirmation dialog opens: a size of 5 is refused, 6
// goes through.
constexpr std::size_t kMinPassword = 6;

// Must be owned by a shared_ptr, because self() relies on shared_from_this() to hand owners to the
// coroutines and weak references to the listeners.
class DeleteAccountPageState final : public ui::State<DeleteAccountPage>, public ui::WidgetsBindingObserver {
 public:
  void initState() override {
    _flow = std::make_shared<AccountDeletionController>(std::make_shared<AccountDeletionApiGateway>(), [](std::string uri) {
      return launchUrl(std::move(uri), LaunchMode::externalApplication);
    });
    // The listeners capture a weak reference. The page owns the controller and both handles, so a
    // strong capture could form a cycle that keeps the page alive.
    std::weak_ptr<DeleteAccountPageState> weak = self();
    _flowListener = _flow->addScopedListener([weak] {
      if (auto page = weak.lock()) page->flowChanged();
    });
    // Account changes from elsewhere in the app also matter here, since typed secrets and the
    // controller's state belong to the account that was current when they were entered.
    _sessionListener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto page = weak.lock()) page->sessionChanged();
    });
    _binding = &ui::WidgetsBinding::of(context());
    _binding->addObserver(this);
    AppActionEvents::send("account_delete_started");
    // The confirmation data and the billing data load independently, so neither waits for the
    // other. The controls still stay hidden until billing has finished.
    _flow->load().ignore();
    loadBilling(self()).ignore();
  }

  // Callbacks are detached first, so that neither the binding nor the listeners call into a page
  // whose controller is already disposed. The base class is disposed last.
  void dispose() override {
    if (_binding) _binding->removeObserver(this);
    _binding = nullptr;
    _sessionListener.reset();
    _flowListener.reset();
    _flow->dispose();
    ui::State<DeleteAccountPage>::dispose();
  }

  // Passes the controller true for resumed and false for every other lifecycle state.
  void didChangeAppLifecycleState(ui::AppLifecycleState state) override {
    const bool resumed = state == ui::AppLifecycleState::resumed;
    _flow->foreground(resumed);
    // Subscriptions may have been changed in a store while the app was in the background, so they
    // are read again on return. The reload is skipped during a running load, an open dialog or
    // controller work.
    if (resumed && !_billingLoading && !_deleting && !_flow->busy()) loadBilling(self()).ignore();
  }

  // Reads the controller directly instead of keeping copies, so a change there becomes visible
  // once flowChanged() triggers a rebuild.
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList children = {
        deletionText(texts.tr("delete_account_title"), KorvelPalette::white, 22, ui::FontWeight::w600),
        ui::SizedBox::create({.height = 10}),
        deletionText(texts.tr("delete_account_warning"), KorvelPalette::muted, 14),
        ui::SizedBox::create({.height = 18}),
    };
    if (_billingLoading) {
      children.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({})}));
    } else {
      for (ui::WidgetPtr& card : billingCards(texts)) children.push_back(std::move(card));
    }
    // The password field depends on the confirmation mode alone, so it stays on screen while
    // controls are hidden during work.
    if (needsPassword()) {
      children.push_back(ui::SizedBox::create({.height = 14}));
      children.push_back(ui::Center::create({.child = PrimaryTextField::create({.key = deletionKey("password_for_delete"),
                                                                               .label = texts.tr("password_for_delete"),
                                                                               .hint = texts.tr("type_your_password"),
                                                                               .obscure = true,
                                                                               .controller = _password,
                                                                               .autocorrect = false,
                                                                               .enableSuggestions = false})}));
    }
    if (_pageError) {
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(deletionText(*_pageError, KorvelPalette::danger, 14, ui::FontWeight::w500, deletionKey("delete-page-error")));
    }
    children.push_back(ui::SizedBox::create({.height = 16}));
    for (ui::WidgetPtr& part : confirmationControls(texts)) children.push_back(std::move(part));
    // confirmationControls() leaves out its buttons under these same conditions, so the indicator
    // stands where they would be.
    if (busy() || _billingLoading) {
      children.push_back(ui::SizedBox::create({.height = 16}));
      children.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({.key = deletionKey("delete-busy")})}));
    }

    return PrimaryBackground::create(
        {.child = ui::GestureDetector::create(
             {.onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
              .behavior = ui::HitTestBehavior::translucent,
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create(
                                    {.title = AppBarTitleText::create({.text = texts.tr("delete_account_title")})}),
                                ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                          {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                                           .child = ui::Column::create(
                                                               {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                .children = std::move(children)})})})}})})});
  }

 private:
  // Gives a typed owner of this object. Passing it by value to a static coroutine keeps the page's
  // memory valid across suspension, though the page may still be unmounted by then.
  std::shared_ptr<DeleteAccountPageState> self() {
    return std::static_pointer_cast<DeleteAccountPageState>(shared_from_this());
  }
  // Joins the page's own flag, which also covers the open dialog, with the controller's work.
  bool busy() const { return _deleting || _flow->busy(); }
  // False while no confirmation data has been loaded, so the field is absent until the mode is
  // known to be password.
  bool needsPassword() const { return _flow->confirmation() && _flow->confirmation()->mode == Mode::password; }

  void flowChanged() {
    if (!mounted()) return;
    // A one-time code has meaning only in the emailCode stage, so leaving that stage empties the
    // field. The setState call also produces the rebuild that shows the controller's new state.
    setState([&] {
      if (_flow->stage() != Stage::emailCode) _code->clear();
    });
  }

  // Empties both fields before telling the controller, so text typed under the previous session is
  // not submitted under the next one.
  void sessionChanged() {
    _code->clear();
    _password->clear();
    _flow->sessionChanged();
  }

  // Makes one card per subscription that is not already set to stop renewing, plus a retry card
  // when the billing data is incomplete.
  ui::WidgetList billingCards(const toolkit::l10n::Localizations& texts) {
    ui::WidgetList cards;
    for (const DeletionBillingSubscription& s : _billing.subscriptions) {
      // With renewal off there is nothing left for the user to cancel, so no card is shown.
      if (s.renewal == "off") continue;
      std::optional<DeletionLink> link;
      // Apple entries get a management link for each remaining renewal value, Google Play entries
      // only when renewal is unknown. Other providers get text without a link.
      if (s.provider == "apple") {
        link = DeletionLink{"delete_account_manage_apple", kAppleSubscriptionsUrl};
      } else if (s.provider == "googleplay" && s.renewal == "unknown") {
        link = DeletionLink{"delete_account_manage_google", kGoogleSubscriptionsUrl};
      }
      std::function<void()> open;
      if (link) {
        // The card's callback may outlive the page, so it holds a weak reference and does nothing
        // once the page is gone.
        std::weak_ptr<DeleteAccountPageState> weak = self();
        open = [weak, url = link->url] {
          if (auto page = weak.lock()) openStore(page, url).ignore();
        };
      }
      // Provider and renewal form the text key: "googleplay" with "unknown" gives
      // "delete_account_billing_googleplay_unknown", while the widget key is
      // "delete-billing-googleplay". A new provider or renewal value therefore needs a matching
      // translation.
      cards.push_back(billingCard({.key = "delete-billing-" + s.provider,
                                   .text = texts.tr("delete_account_billing_" + s.provider + "_" + s.renewal),
                                   .linkKey = link ? link->key : "",
                                   .linkLabel = link ? texts.tr(link->key) : "",
                                   .onLink = std::move(open)}));
    }
    if (!_billing.complete) {
      cards.push_back(billingCard({.key = "delete-billing-unavailable",
                                   .text = texts.tr("delete_account_billing_unavailable"),
                                   .linkKey = "delete_account_billing_retry",
                                   .linkLabel = texts.tr("delete_account_billing_retry"),
                                   .onLink = [this] { loadBilling(self()).ignore(); }}));
    }
    return cards;
  }

  // One string serves as both translation key and widget key, so renaming it affects the label and
  // whatever finds the button by key.
  ui::WidgetPtr control(const toolkit::l10n::Localizations& texts, const char* key, std::function<void()> onPressed) {
    return ui::Center::create(
        {.child = PrimaryTextButton::create({.key = deletionKey(key), .label = texts.tr(key), .onPressed = std::move(onPressed)})});
  }
  ui::WidgetPtr note(const toolkit::l10n::Localizations& texts, const std::string& key) {
    return deletionText(texts.tr(key), KorvelPalette::muted, 14, ui::FontWeight::w400, deletionKey(key));
  }

  // Picks the controls by a chain of early returns, so order is priority: running work, then an
  // unknown outcome, then errors tied to the account or session, then the confirmation mode, and
  // last the stage.
  ui::WidgetList confirmationControls(const toolkit::l10n::Localizations& texts) {
    ui::WidgetList parts;
    auto gap = [&parts] { parts.push_back(ui::SizedBox::create({.height = 12})); };
    const std::optional<std::string>& error = _flow->error();
    if (error) {
      const std::string key = deletion_error::textKeyOf(*error);
      parts.push_back(deletionText(texts.tr(key), KorvelPalette::danger, 14, ui::FontWeight::w500, deletionKey(key)));
      gap();
    }
    // While work is running, an existing error stays readable but no action is offered, which
    // prevents a second request from being started here.
    if (_deleting || _flow->busy() || _billingLoading) return parts;
    // When it is not known whether the deletion went through, the page explains this and offers
    // neither delete nor retry.
    if (_flow->stage() == Stage::outcomeUnknown) {
      parts.push_back(note(texts, "p05_outcome_unknown_help"));
      return parts;
    }
    // After an identity change the error text stands alone. An empty optional compares unequal to
    // the constant, so having no error passes on to the next checks.
    if (error == deletion_error::accountIdentityChanged) return parts;
    const auto signInAgain = [this] { openSignIn(self()).ignore(); };
    if (error == deletion_error::sessionConfirmationRequired) {
      parts.push_back(control(texts, "p05_sign_in_again", signInAgain));
      return parts;
    }
    const std::optional<AccountDeletionConfirmation>& capability = _flow->confirmation();
    if (!capability || capability->mode == Mode::unavailable || capability->mode == Mode::legacyConfirmation) {
      // The legacy mode would delete without any proof of the account: offered as unavailable.
      if (!error) {
        parts.push_back(note(texts, capability && capability->mode == Mode::legacyConfirmation
                                        ? deletion_error::textKeyOf(deletion_error::confirmationRequired)
                                        : deletion_error::textKeyOf(deletion_error::confirmationUnavailable)));
        gap();
      }
      parts.push_back(control(texts, "p05_retry", [this] { _flow->load().ignore(); }));
      return parts;
    }
    if (capability->mode == Mode::sessionConfirmationRequired) {
      parts.push_back(note(texts, "p05_session_confirmation_required"));
      gap();
      parts.push_back(control(texts, "p05_sign_in_again", signInAgain));
      return parts;
    }
    if (capability->mode == Mode::identityEnrollmentRequired) {
      parts.push_back(note(texts, "p05_enrollment_explanation"));
      gap();
    } else if (capability->mode == Mode::providerConfirmation) {
      parts.push_back(note(texts, "p05_provider_explanation"));
      gap();
    }
    // These three stages replace the mode's normal button with their own control and return. The
    // others fall through to the button at the end.
    switch (_flow->stage()) {
      case Stage::browserPending:
        parts.push_back(note(texts, "p05_browser_pending"));
        gap();
        parts.push_back(control(texts, "p05_check_status", [this] { _flow->poll().ignore(); }));
        return parts;
      case Stage::emailCode:
        parts.push_back(note(texts, "p05_email_code_help"));
        gap();
        parts.push_back(ui::Center::create({.child = PrimaryTextField::create(
                                                {.key = deletionKey("p05-email-code"),
                                                 .label = texts.tr("p05_email_code_label"),
                                                 .controller = _code,
                                                 .keyboardType = ui::TextInputType::number,
                                                 .autocorrect = false,
                                                 .enableSuggestions = false,
                                                 .inputFormatters = {ui::FilteringTextInputFormatter::digitsOnly()},
                                                 .maxLength = 6})}));
        gap();
        parts.push_back(control(texts, "p05_complete_enrollment", [this] {
          // The text is copied before the field is cleared, because clearing first would submit an
          // empty code. Clearing also means another attempt starts from an empty field.
          const std::string code = _code->text();
          _code->clear();
          _flow->enroll(code).ignore();
        }));
        return parts;
      case Stage::providerVerified:
        parts.push_back(note(texts, "p05_provider_verified"));
        gap();
        // The provider has already confirmed the user at this stage, so false skips the password
        // check, but the dialog is still shown.
        parts.push_back(control(texts, "confirm_delete", [this] { confirmDelete(self(), false).ignore(); }));
        return parts;
      default:
        break;
    }
    // Adds a note without returning, so the user still gets the button that continues the
    // deletion.
    if (_flow->stage() == Stage::enrolled) {
      parts.push_back(note(texts, "p05_enrolled"));
      gap();
    }
    // Browser modes start the external confirmation in the page's language, without the dialog at
    // this point. The remaining modes go straight to confirmDelete() with the password check
    // switched on.
    if (isBrowserMode(capability->mode)) {
      parts.push_back(control(texts, "p05_open_provider",
                              [this] { _flow->start(ui::Localizations::of(context()).languageCode()).ignore(); }));
    } else {
      parts.push_back(control(texts, "delete", [this] { confirmDelete(self(), true).ignore(); }));
    }
    return parts;
  }

  // Raises the loading flag, which hides cards and controls, and lowers it on success and failure
  // alike, so a failed read does not block the page.
  static Task<> loadBilling(std::shared_ptr<DeleteAccountPageState> page) {
    page->setState([&] { page->_billingLoading = true; });
    AccountDeletionBilling billing;
    try {
      Future<AccountDeletionBilling> reading =
          toolkit::async::timeout(getAccountDeletionBilling(), DeleteAccountPage::kBillingWait);
      billing = co_await reading;
    } catch (...) {
      // Falls back to an empty default value, so results from an earlier load are replaced as
      // well.
      billing = AccountDeletionBilling{};
    }
    if (!page->mounted()) co_return;
    page->setState([&] {
      page->_billing = std::move(billing);
      page->_billingLoading = false;
    });
  }

  // A launch that reports false and one that throws are treated alike: both show the general error
  // if the page is still mounted.
  static Task<> openStore(std::shared_ptr<DeleteAccountPageState> page, std::string url) {
    Future<bool> opening = launchUrl(std::move(url), LaunchMode::externalApplication);
    bool opened = false;
    try {
      opened = co_await opening;
    } catch (...) {
    }
    if (opened || !page->mounted()) co_return;
    page->setState([&] { page->_pageError = MyAPI::tr("unexpected_error"); });
  }

  // The result of the login page is not used. The page learns of account changes through the
  // listener on MyAPI::accountRevision().
  static Task<> openSignIn(std::shared_ptr<DeleteAccountPageState> page) {
    Future<std::optional<bool>> signingIn = MyNavigator::pushToRight<bool>(page->context(), "Login", LoginPage::create({}));
    co_await signingIn;
  }

  // Checks what can be checked locally, asks the user, and hands over to deleteAccount() only
  // after an explicit yes.
  static Task<> confirmDelete(std::shared_ptr<DeleteAccountPageState> page, bool withPassword) {
    if (page->_deleting || page->_flow->busy()) co_return;
    ui::FocusScope::of(page->context()).unfocus();
    // Without confirmation data the required proof is unknown, so the tap reloads that data
    // instead of opening the dialog.
    if (!page->_flow->confirmation()) {
      page->_flow->load().ignore();
      co_return;
    }
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(page->context());
    if (withPassword && page->needsPassword()) {
      const std::string& password = page->_password->text();
      // An empty field gives "please_enter_data", five characters such as "abc12" give the length
      // message, and "abc123" goes on to the dialog.
      if (password.empty() || password.size() < kMinPassword) {
        std::string error = texts.tr(password.empty() ? "please_enter_data" : "password_must_be_at_least_6_characters_long");
        page->setState([&] { page->_pageError = std::move(error); });
        co_return;
      }
    }
    // The flag goes up before the dialog opens, so a second tap is stopped by the guard at the top
    // and a return to the foreground does not reload billing meanwhile.
    page->setState([&] {
      page->_pageError.reset();
      page->_deleting = true;
    });
    Future<std::optional<bool>> asking = showAppConfirmDialog(page->context(), {.title = texts.tr("delete_account_title"),
                                                                               .message = texts.tr("delete_account_warning"),
                                                                               .confirmText = texts.tr("confirm_delete"),
                                                                               .confirmKey = deletionKey("delete-dialog-confirm"),
                                                                               .cancelText = texts.tr("cancel"),
                                                                               .danger = true});
    const std::optional<bool> answer = co_await asking;
    if (!page->mounted()) co_return;
    // Dismissing the dialog without an answer yields an empty optional, which also differs from
    // true and so counts as cancelling.
    if (answer != true) {
      page->setState([&] { page->_deleting = false; });
      co_return;
    }
    co_await deleteAccount(page);
  }

  // Sends the request through the controller and judges success by the controller's stage
  // afterwards, not by a return value.
  static Task<> deleteAccount(std::shared_ptr<DeleteAccountPageState> page) {
    page->setState([&] { page->_deleting = true; });
    const std::string provider = page->_flow->confirmation() ? page->_flow->confirmation()->provider : std::string();
    AppActionEvents::send("account_delete_confirmed", json::Json{{"provider", provider}});
    std::optional<std::string> password;
    // The password is taken from the field at this moment and stays unset for modes that do not
    // use one.
    if (page->needsPassword()) password = page->_password->text();
    Future<void> deleting = page->_flow->deleteAccount(std::move(password));
    co_await deleting;
    if (!page->mounted()) co_return;
    page->_pageError.reset();
    if (page->_flow->stage() == Stage::deleted) {
      // The message is requested before the pop, while this page's context is still mounted.
      // Without a messenger above the page it is skipped.
      if (auto* messenger = ui::SnackBarMessenger::maybeOf(page->context())) {
        messenger->showSnackBar({.content = ui::Text::create({.data = MyAPI::tr("account_deleted")})}).ignore();
      }
      // Hands true to whoever awaits this route. The flag stays raised on this path, so no
      // controls reappear while the page leaves.
      ui::Navigator::of(page->context()).pop(std::any(true));
      co_return;
    }
    // The account was not deleted, so the controls return and the rebuild shows the controller's
    // current error and stage.
    page->setState([&] { page->_deleting = false; });
  }

  std::shared_ptr<AccountDeletionController> _flow;
  toolkit::async::ListenerHandle _flowListener;
  toolkit::async::ListenerHandle _sessionListener;
  // Not owned. It is set in initState() and reset in dispose() after the observer is removed.
  ui::WidgetsBinding* _binding = nullptr;
  std::shared_ptr<ui::TextEditingController> _password = std::make_shared<ui::TextEditingController>();
  std::shared_ptr<ui::TextEditingController> _code = std::make_shared<ui::TextEditingController>();
  // Holds errors raised by the page itself, such as password checks or a failed store launch.
  // Controller errors are read from the controller and shown separately.
  std::optional<std::string> _pageError;
  bool _deleting = false;
  // Starts true so that the first build shows progress instead of an empty billing result.
  bool _billingLoading = true;
  AccountDeletionBilling _billing;
};

}  // namespace

// make_shared provides the shared ownership that self() needs from initState() onwards.
std::shared_ptr<ui::StateBase> DeleteAccountPage::createState() const { return std::make_shared<DeleteAccountPageState>(); }

}  // namespace korvel::app
