/*
 * Turns the panel's input, the back key, and account and tunnel changes into calls on the shared
 * conversation controller, and brings that controller's changes back into the composer and the
 * message list. initState attaches the observers and listeners, whose callbacks reach the state
 * through a weak pointer and alive(). Flows that wait are split in two: a plain method checks the
 * preconditions, then starts a static coroutine that takes a weak pointer, so a long wait does not
 * keep the state alive. Typed, dictated, chip and help texts all go out through _send, which
 * prefers a pending request over the composer.
 */
#include "app/features/assistant/workspace/zel_workspace_state.h"

#include <exception>
#include <string>
#include <utility>

#include "app/features/assistant/checkout/zel_checkout.h"
#include "app/features/assistant/device/zel_client_state.h"
#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/features/assistant/workspace/zel_help_report.h"
#include "app/features/assistant/workspace/zel_request_locale.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/connection_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/app_routes.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

std::shared_ptr<ui::StateBase> ZelWorkspace::createState() const { return std::make_shared<ZelWorkspaceState>(); }

// Both tests are needed: a state that another owner still holds can be locked after it has left
// the tree. Callers get null in either case and need one check.
std::shared_ptr<ZelWorkspaceState> ZelWorkspaceState::alive(const Weak& weak) {
  auto self = std::static_pointer_cast<ZelWorkspaceState>(weak.lock());
  return self && self->mounted() ? self : nullptr;
}

// ---- lifecycle

void ZelWorkspaceState::initState() {
  _input = std::make_shared<ui::TextEditingController>();
  _scroll = std::make_shared<ui::ScrollController>();
  _inputFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "zel input"});
  _binding = &ui::WidgetsBinding::of(context());
  _binding->addObserver(this);
  const Weak weak = weak_from_this();
  // Answers true only for an Escape press that closed the panel; a key release, another key or an
  // already closed panel gives false.
  _backHandler = _binding->service<ui::FocusManager>().keyboard().addHandler([weak](const ui::KeyEvent& event) {
    auto self = alive(weak);
    return self && event.isDown() && event.logicalKey == ui::LogicalKey::escape && self->didPopRoute();
  });
  _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
    if (auto self = alive(weak)) self->_accountChanged();
  });
  _conversationListener = zelController().addScopedListener([weak] {
    if (auto self = alive(weak)) {
      // A closed panel shows nothing of the conversation: no frame for it.
      const bool shown = self->_wasOpen || zelController().isOpen();
      // Runs for a closed panel too, which keeps _wasOpen and _lastMessageId up to date. It
      // overwrites _wasOpen, so shown has to be worked out first: on the notification that closes
      // the panel, _wasOpen is still true and isOpen() false, and that last change still gets its
      // frame.
      self->_followConversation();
      if (shown) self->setState([] {});
    }
  });
  // The tunnel controller's state is installed by the program's wiring before the first
  // frame; a frame shown without one has no tunnel to follow.
  if (ConnectionState* vpn = installedConnectionStateOrNull()) {
    _vpnListener = vpn->connectionRevision.addScopedListener([weak] {
      if (auto self = alive(weak)) self->_onVpnConnectionChanged();
    });
  }
  // The cards' pay buttons are disabled while a payment window is open.
  _payingListener = zelPayingNotifier().addScopedListener([weak] {
    if (auto self = alive(weak)) self->setState([] {});
  });
}

void ZelWorkspaceState::dispose() {
  ++_followGeneration;
  // The binding was given a plain pointer to this state, so it must let go of it before the state
  // is destroyed.
  if (_binding != nullptr) _binding->removeObserver(this);
  if (_binding != nullptr && _backHandler) _binding->service<ui::FocusManager>().keyboard().removeHandler(*_backHandler);
  _accountListener.reset();
  _conversationListener.reset();
  _vpnListener.reset();
  State::dispose();
}

void ZelWorkspaceState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  // Any state other than resumed counts as background here.
  if (state != ui::AppLifecycleState::resumed) zelVoiceHandleBackgrounded().ignore();
}

bool ZelWorkspaceState::didPopRoute() {
  if (!zelController().isOpen()) return false;
  _close();
  return true;
}

// ---- opening, closing, height

void ZelWorkspaceState::_close() {
  // Focus is dropped whichever widget holds it, and also when the panel is already closed.
  if (ui::FocusNode* focused = ui::WidgetsBinding::of(context()).service<ui::FocusManager>().primaryFocus()) {
    focused->unfocus();
  }
  // toggle() flips the flag, so without this check closing a closed panel would open it.
  if (zelController().isOpen()) zelController().toggle();
}

void ZelWorkspaceState::_selectHeight(bool expanded) {
  setState([&] {
    _expanded = expanded;
    _dragHeight.reset();
  });
}

// Replaces the whole text and puts the caret behind it, so typing goes on at the end. The length
// is read from the value because text has been moved into it.
void ZelWorkspaceState::_setInput(std::string text) {
  ui::TextEditingValue value{.text = std::move(text)};
  value.selection = ui::TextSelection::collapsed(value.length());
  _input->setValue(value);
}

// ---- sending

void ZelWorkspaceState::_send(bool spoken) {
  const ZelController& zel = zelController();
  // A pending request is sent again with its stored message, and the composer is not read. A
  // stored request without "message" yields "", which the next check drops.
  std::string text = zel.pendingRequest() ? zel.pendingRequest()->value("message", std::string()) : _input->text();
  // Trimming only decides whether there is something to send; the text itself goes on with its
  // spaces.
  if (text::trim(text).empty() || !MyAPI::auth()) return;
  _sendTask(weak_from_this(), std::move(text), spoken).future().ignore();
}

async::Task<> ZelWorkspaceState::_sendTask(Weak weak, std::string text, bool spoken) {
  ZelController& zel = zelController();
  // The generation and the message count are taken before the request, to tell afterwards whether
  // this is still the same conversation and whether it grew.
  const int generation = zel.generation();
  const std::size_t count = zel.messages().size();
  const std::string screen = zelRouteObserver()->screen();
  const async::Future<bool> sending =
      zel.send(std::move(text), zelRequestLocale(AppLocale::code()), screen, zelClientStateProvider()).future();
  const bool ok = co_await sending;
  // Recorded before the checks below, so the outcome is counted even if the panel is gone or the
  // conversation was reset during the wait.
  AppActionEvents::send("zel_message_sent", json::Json{{"ok", ok}, {"voice", spoken}, {"screen", screen}});
  auto self = alive(weak);
  if (!self || zel.generation() != generation) co_return;
  // After a failure the composer keeps its text for another attempt.
  if (ok) self->_input->clear();
  self->_bottom();
  // Only a spoken message gets a spoken answer, and only if the list grew. With 4 messages before
  // and 6 after, the last one is read out; with 4 still there, an old reply would be repeated, so
  // the flow ends.
  if (!spoken || !MyAPI::auth() || zel.messages().size() <= count) co_return;
  const ZelMessage& newest = zel.messages().back();
  if (newest.role == "assistant" && !text::trim(newest.text).empty()) zelSpeak(newest.text).ignore();
}

// Appends the transcript to what is already typed, with one space only between two non-empty
// parts: "pay " and " now" give "pay now", while an empty composer gives just "now".
void ZelWorkspaceState::_dictated(std::string transcript) {
  const std::string typed(text::trim(_input->text()));
  const std::string spoken(text::trim(transcript));
  std::string joined = typed;
  if (!typed.empty() && !spoken.empty()) joined += " ";
  joined += spoken;
  _setInput(std::move(joined));
  const ZelController& zel = zelController();
  // With a request pending, _send would repeat that older message instead of the dictated one, so
  // the text then stays in the composer, as it does when signed out or busy.
  if (MyAPI::auth() && !zel.busy() && !zel.pendingRequest()) _send(true);
}

void ZelWorkspaceState::_chip(const std::string& key) {
  // The connection report is gathered only for a signed-in user; otherwise this chip fills the
  // composer like the others.
  if (key == "zel_prompt_help" && MyAPI::auth()) {
    _helpWithConnection();
    return;
  }
  _setInput(ui::Localizations::of(context()).tr(key));
  if (MyAPI::auth()) _send();
}

// ---- help with the connection

void ZelWorkspaceState::_helpWithConnection() {
  // One check at a time: further taps are ignored until _helpTask lowers the flag.
  if (_checkingConnection) return;
  setState([&] { _checkingConnection = true; });
  _helpTask(weak_from_this()).future().ignore();
}

async::Task<> ZelWorkspaceState::_helpTask(Weak weak) {
  const async::Future<std::string> reporting = zelHelpReport().future();
  const std::string report = co_await reporting;
  auto self = alive(weak);
  if (!self) co_return;
  self->setState([&] { self->_checkingConnection = false; });
  std::string text = ui::Localizations::of(self->context()).tr("zel_prompt_help");
  // The report follows the prompt after a blank line; an empty report leaves the prompt alone.
  if (!report.empty()) text += "\n\n" + report;
  self->_setInput(std::move(text));
  self->_send();
}

// ---- clearing

void ZelWorkspaceState::_clear() {
  // Checked before the task starts, so the panel is not closed when there is no navigator to show
  // the question on.
  ui::NavigatorState* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr || !navigator->mounted()) return;
  _clearTask(weak_from_this()).future().ignore();
}

async::Task<> ZelWorkspaceState::_clearTask(Weak weak) {
  ZelController& zel = zelController();
  // Read before _close(), which would make it false; it decides whether the panel comes back after
  // the dialog.
  const bool wasOpen = zel.isOpen();
  const int generation = zel.generation();
  std::shared_ptr<ZelWorkspaceState> self = alive(weak);
  if (!self) co_return;
  self->_close();
  ui::NavigatorState* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr) co_return;
  // The strong pointer is released before the wait, so an open dialog does not keep the state
  // alive.
  self.reset();
  async::Future<std::any> answer = ui::showDialog(
      navigator->context(), {.builder = [](ui::BuildContext& context) -> ui::WidgetPtr {
        const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
        return ui::AlertDialog::create(
            {.title = ui::Text::create({.data = texts.tr("zel_clear")}),
             .content = ui::Text::create({.data = texts.tr("zel_clear_confirm")}),
             .actions = {ui::TextButton::create({.key = ui::ValueKey<std::string>::make("zel_clear_cancel"),
                                                 .onPressed = [&context] { ui::Navigator::of(context).pop(std::any(false)); },
                                                 .child = ui::Text::create({.data = texts.tr("zel_cancel")})}),
                         ui::FilledButton::create({.key = ui::ValueKey<std::string>::make("zel_clear_confirm"),
                                                   .onPressed = [&context] { ui::Navigator::of(context).pop(std::any(true)); },
                                                   .child = ui::Text::create({.data = texts.tr("zel_clear")})})}});
      }});
  const std::any result = co_await answer;
  self = alive(weak);
  // If the conversation was reset while the dialog stood open, the answer belongs to the old one:
  // nothing is cleared and the panel is not reopened.
  if (!self || zel.generation() != generation) co_return;
  // The panel returns after either answer, unless something else has opened it meanwhile; a toggle
  // would then close it.
  if (wasOpen && !zel.isOpen()) zel.toggle();
  // The pointer form of any_cast gives null instead of throwing when the result holds no bool, so
  // only an explicit true clears the history.
  const bool* yes = std::any_cast<bool>(&result);
  if (yes != nullptr && *yes) zel.clear().future().ignore();
}

// ---- signing in

void ZelWorkspaceState::_signIn() {
  // Kept until _accountChanged sees a signed-in account, which then reopens the panel and loads
  // its history.
  _reopenAfterSignIn = true;
  _close();
  ui::NavigatorState* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr) return;
  navigator
      ->push(ui::PageRoute::make(
          {.settings = {.name = "login"}, .builder = [](ui::BuildContext&) { return AppRoutes::page(app_route::login); }}))
      .ignore();
}

// ---- following the conversation, the account and the tunnel

void ZelWorkspaceState::_followConversation() {
  ZelController& zel = zelController();
  // Taking the draft also removes it, so later notifications do not overwrite what the user types
  // next.
  if (std::optional<std::string> draft = zel.takeDraft()) _setInput(std::move(*draft));
  const std::optional<std::string> newest =
      zel.messages().empty() ? std::nullopt : std::optional<std::string>(zel.messages().back().id);
  // Must be compared before _wasOpen is updated on the next line.
  const bool justOpened = zel.isOpen() && !_wasOpen;
  _wasOpen = zel.isOpen();
  // Jumps on opening or when no message was known before. If the last id goes from "a" to "b" in
  // an open panel, it follows without a jump; an unchanged last id leaves the position alone.
  if (zel.isOpen() && (justOpened || newest != _lastMessageId)) _bottom(justOpened || !_lastMessageId);
  _lastMessageId = newest;
}

void ZelWorkspaceState::_accountChanged() {
  _input->clear();
  zelVoiceCancel().ignore();
  ZelController& zel = zelController();
  // A change that leaves the user signed out keeps the wish to reopen for a later sign-in.
  const bool reopen = _reopenAfterSignIn && MyAPI::auth();
  if (reopen) _reopenAfterSignIn = false;
  // Comes before load(), which is refused while busy: reset lowers that flag and drops the former
  // account's messages. It leaves the panel open or closed as it was, so the checks below still
  // hold.
  zel.reset();
  _noticeIds.clear();
  if (reopen && !zel.isOpen()) zel.toggle();
  if (zel.isOpen() && MyAPI::auth()) zel.load().future().ignore();
}

void ZelWorkspaceState::_onVpnConnectionChanged() {
  const ZelController& zel = zelController();
  const time::WallTime now = _binding->executor().clock().wallNow();
  bool waiting = false;
  for (const ZelMessage& message : zel.messages()) {
    for (const ZelActionPtr& action : message.actions) {
      // The shown state counts, not the message's own: an action still pending in the message may
      // already have an override. A failed connect action also waits, since the tunnel may come up
      // later.
      const ZelActionPtr shown = zel.shownAction(action);
      if (shown->kind == zel_kind::appVpnConnect && (shown->isPending(now) || shown->status == "failed")) waiting = true;
    }
  }
  if (waiting) _vpnTask(weak_from_this()).future().ignore();
}

async::Task<> ZelWorkspaceState::_vpnTask(Weak weak) {
  ZelController& zel = zelController();
  // The account scope and the generation are captured before the status is read, so an answer that
  // arrives after a change of account or a reset confirms nothing.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const int generation = zel.generation();
  const async::Future<ConnectionStatus> reading = MyVPN::status({.preserveUnknown = true});
  const ConnectionStatus status = co_await reading;
  if (!alive(weak) || !scope.isCurrent() || zel.generation() != generation || status != ConnectionStatus::connected) {
    co_return;
  }
  // The service id is read after the wait, along with the confirmed status, rather than when the
  // change was first noticed.
  zel.autoConfirmDeviceActions(
      {.accountScope = scope, .vpnConnected = true, .connectedServiceId = MyVPN::state().activeServiceId});
}

}  // namespace korvel::app
