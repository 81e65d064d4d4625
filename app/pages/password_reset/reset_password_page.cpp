/*
 * Takes an e-mail address, checks it locally and carries one reset request at a time through to
 * the confirmation overlay. A press on the button runs _resetPassword, which either sets _error or
 * sets _busy and starts resetTask; build draws the form from those two fields. resetTask is a
 * coroutine that holds only a weak pointer to the state while it waits and locks it again after
 * each wait, so the page can be closed at any moment.
 */
#include "app/pages/password_reset/reset_password_page.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/confirmation_overlay/blur_page.h"
#include "app/services/auth/auth_calls.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/auth/auth_controls.h"
#include "app/widgets/auth/auth_form_rules.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/texts.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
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
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

ui::KeyRef namedKey(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The spinner and an error text are never shown together: _error is cleared in the same step that
// sets _busy, and a failure sets _error in the same step that clears _busy.
class ResetPasswordPageState final : public ui::State<ResetPasswordPage> {
 public:
  using Weak = std::weak_ptr<ResetPasswordPageState>;

  // The controller is made once per state, not in build, so the typed text outlives the rebuilds
  // that each change of _busy or _error causes.
  void initState() override { _email = std::make_shared<ui::TextEditingController>(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    Weak weak = weakSelf();
    // Shared by the app bar's arrow and the login link. It holds a weak pointer, so a late call
    // after the state has gone does nothing, and it pops only while the state is mounted.
    auto back = [weak] {
      if (auto self = weak.lock(); self && self->mounted()) MyNavigator::pop(self->context());
    };
    ui::WidgetList children{
        BodyTitleText::create({.text = texts.tr("reset_password")}),
        gap(24),
        PrimaryTextField::create({.key = ResetPasswordPage::emailFieldKey(),
                                  .label = texts.tr("email"),
                                  .hint = texts.tr("type_your_email"),
                                  .controller = _email}),
        gap(24),
    };
    // While a request runs, a box 56 high with the spinner stands in the button's place, so there
    // is no button to press again.
    if (_busy) {
      children.push_back(ui::SizedBox::create({
          .height = 56,
          .child = ui::Center::create(
              {.child = ui::CircularProgressIndicator::create({.key = ResetPasswordPage::progressKey()})}),
      }));
    } else {
      children.push_back(PrimaryTextButton::create({.key = ResetPasswordPage::resetButtonKey(),
                                                    .label = texts.tr("reset_password"),
                                                    .onPressed = [this] { _resetPassword(); }}));
    }
    if (_error) {
      children.push_back(gap(12));
      children.push_back(authErrorText(*_error, ResetPasswordPage::errorKey()));
    }
    children.push_back(gap(24));
    // Both ways back, this link and the app bar's arrow, are built with the same _busy flag.
    children.push_back(dimmedWhileBusy(
        _busy, authLinkRow(texts.tr("remember_your_password"), texts.tr("login"), back, ResetPasswordPage::loginLinkKey())));

    ui::WidgetPtr form = ui::ConstrainedBox::create({
        .constraints = ui::BoxConstraints{.maxWidth = kAuthFormMaxWidth},
        .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                     .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                     .children = std::move(children)}),
    });
    // A tap that reaches this detector takes the focus from the e-mail field. The app bar stays
    // outside the scroll view, which gets the remaining height.
    return PrimaryBackground::create({
        .type = BgType::simple,
        .child = ui::GestureDetector::create({
            .onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create({
                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                .children = {KorvelAppBar::create({.automaticallyImplyLeading = false,
                                                   .leading = dimmedWhileBusy(
                                                       _busy, PrimaryIconButton::create({.key = ResetPasswordPage::backButtonKey(),
                                                                                         .icon = ui::Icons::arrowBack,
                                                                                         .onPressed = back})),
                                                   .title = AppBarTitleText::create({.text = texts.tr("reset_password")})}),
                             ui::Expanded::create({.child = ui::SingleChildScrollView::create({
                                                       .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 32),
                                                       .child = ui::Center::create({.child = std::move(form)}),
                                                   })})},
            }),
        }),
    });
  }

 private:
  // Works only on a state owned by a shared_ptr, which createState provides. The static cast is
  // valid because the object is of this very class.
  Weak weakSelf() { return std::static_pointer_cast<ResetPasswordPageState>(shared_from_this()); }

  // Runs its checks in order, empty before format, and stops at the first that fails; nothing is
  // sent then.
  void _resetPassword() {
    // Needed although build removes the button: _busy is set at once, but the button goes only
    // with the next build, and a second press could land in between.
    if (_busy) {
      log::debug("LOGIN", "password reset pressed while one runs: ignored");
      return;
    }
    ui::FocusScope::of(context()).unfocus();
    // The trimmed text is both tested and sent. An input of three blanks becomes empty here and so
    // gets "email_is_required", not the format message.
    const std::string email(text::trim(_email->text()));
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
    if (email.empty()) {
      setState([&] { _error = texts.tr("email_is_required"); });
      return;
    }
    // "tester@korvel" has no dot and "korvel.test" has no at sign, so both stop here.
    if (!hasAtAndDot(email)) {
      setState([&] { _error = texts.tr("invalid_email_format"); });
      return;
    }
    setState([&] {
      _error.reset();
      _busy = true;
    });
    // The press handler can't wait, so the task runs on by itself and reports through the state's
    // fields.
    resetTask(weakSelf(), email).ignore();
  }

  // Static, with both parameters by value: the coroutine's frame owns the address and a weak
  // pointer, and nothing in it depends on a live page during the request.
  static Task<> resetTask(Weak weak, std::string email) {
    Future<DataOrFailure<>> requesting = AuthCalls::requestPasswordReset(std::move(email));
    const DataOrFailure<> result = co_await requesting;
    // Sent before the page is looked up, so the outcome is recorded even if the user has already
    // left.
    AppActionEvents::send("password_reset_submitted", {{"ok", result.isSuccess()}}, true);
    std::shared_ptr<ResetPasswordPageState> self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (!result.isSuccess()) {
      self->setState([&] {
        self->_error = result.message().value_or("");
        self->_busy = false;
      });
      co_return;
    }
    // Cleared before the overlay is pushed, so the form beneath is no longer in its busy look.
    self->setState([&] { self->_busy = false; });
    ui::BuildContext& context = self->context();
    const std::string title = ui::Localizations::of(context).tr("password_reset_email_sent");
    Future<std::any> shown = MyNavigator::pushToOpacity(context, ResetPasswordPage::kSuccessRouteName,
                                                        BlurPage::create({.child = confirmationMessage(context, title)}));
    // Drops the strong reference for the time the overlay is shown, so the coroutine doesn't keep
    // the state alive. The context reference above belongs to that state and must not be used
    // after this; the code below locks the pointer again and asks for the context anew.
    self.reset();
    (void)co_await shown;
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    // Back to the first screen: this one goes, and every screen between it and the first.
    ui::Navigator::of(self->context()).popUntil([](const ui::Route& route) { return route.isFirst(); });
  }

  std::shared_ptr<ui::TextEditingController> _email;
  // Already translated text or the backend's own message; no value means no error line is built.
  std::optional<std::string> _error;
  bool _busy = false;
};

}  // namespace

// The state and the tests both take the element keys from these functions, so a name is changed in
// one place. The names must stay distinct, or a lookup by key would match more than one control.
ui::KeyRef ResetPasswordPage::emailFieldKey() { return namedKey("reset-email"); }
ui::KeyRef ResetPasswordPage::resetButtonKey() { return namedKey("reset-submit"); }
ui::KeyRef ResetPasswordPage::progressKey() { return namedKey("reset-progress"); }
ui::KeyRef ResetPasswordPage::errorKey() { return namedKey("reset-error"); }
ui::KeyRef ResetPasswordPage::loginLinkKey() { return namedKey("reset-login"); }
ui::KeyRef ResetPasswordPage::backButtonKey() { return namedKey("reset-back"); }

// make_shared is required: weakSelf calls shared_from_this, which needs a shared owner.
std::shared_ptr<ui::StateBase> ResetPasswordPage::createState() const {
  return std::make_shared<ResetPasswordPageState>();
}

}  // namespace korvel::app
