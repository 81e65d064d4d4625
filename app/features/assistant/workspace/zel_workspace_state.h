#pragma once

// The state of ZelWorkspace (one for the life of the app): the composer's text, the message
// list's scroll position, the panel's height choice, and the flows of the panel (sending,
// the help request about the connection, clearing, following the newest message, account
// and tunnel changes). Everything runs on the UI thread; every flow that waits re-checks,
// after each wait, that the state is mounted and the conversation's generation unchanged.
// Definitions: zel_workspace_state.cpp (lifecycle and flows), zel_panel_view.cpp (drawing),
// zel_follow_scroll.cpp (scrolling to the newest message).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/features/assistant/cards/zel_action_card.h"
#include "app/features/assistant/cards/zel_notice_ids.h"
#include "app/features/assistant/workspace/zel_panel_geometry.h"
#include "app/features/assistant/zel_workspace.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "lib/text/url.h"

namespace korvel::app {

class ZelWorkspaceState final : public toolkit::ui::State<ZelWorkspace>, public toolkit::ui::WidgetsBindingObserver {
 public:
  using Weak = std::weak_ptr<toolkit::ui::StateBase>;

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;

  // System back: closes an open panel (true: handled).
  bool didPopRoute();

 private:
  static std::shared_ptr<ZelWorkspaceState> alive(const Weak& weak);

  // ---- flows (zel_workspace_state.cpp)
  void _close();
  void _send(bool spoken = false);
  static toolkit::async::Task<> _sendTask(Weak weak, std::string text, bool spoken);
  void _helpWithConnection();
  static toolkit::async::Task<> _helpTask(Weak weak);
  void _clear();
  static toolkit::async::Task<> _clearTask(Weak weak);
  void _dictated(std::string transcript);
  void _chip(const std::string& key);
  void _signIn();
  void _followConversation();
  void _accountChanged();
  void _onVpnConnectionChanged();
  static toolkit::async::Task<> _vpnTask(Weak weak);
  void _setInput(std::string text);
  void _selectHeight(bool expanded);
  // ---- the cards' flows: screens, orders and payments
  void _revealNavigation();
  void _runAction(ZelActionPtr action);
  void _pay(text::Url paymentUrl);
  ZelActionCardProps _cardProps();

  // ---- scrolling (zel_follow_scroll.cpp)
  void _bottom(bool jump = false);
  void _followStep(int serial, int step, bool jump, std::optional<double> lastExtent, int stableSteps);

  // ---- drawing (zel_panel_view.cpp)
  toolkit::ui::WidgetPtr _workspace(toolkit::ui::BuildContext& context, const toolkit::ui::BoxConstraints& room);
  toolkit::ui::WidgetPtr _panel(toolkit::ui::BuildContext& context, const ZelPanelHeights& heights);
  toolkit::ui::WidgetPtr _header(toolkit::ui::BuildContext& context, const ZelPanelHeights& heights);
  toolkit::ui::WidgetPtr _heightControl(toolkit::ui::BuildContext& context, const ZelPanelHeights& heights);
  toolkit::ui::WidgetPtr _messageList(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _welcome(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _errorLine(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _inputRow(toolkit::ui::BuildContext& context);

  toolkit::ui::WidgetsBinding* _binding = nullptr;
  std::shared_ptr<toolkit::ui::TextEditingController> _input;
  std::shared_ptr<toolkit::ui::ScrollController> _scroll;
  toolkit::ui::FocusNodePtr _inputFocus;
  bool _expanded = false;
  std::optional<double> _dragHeight;
  // The heights of the last layout, for the height handle's drag.
  ZelPanelHeights _heights;
  bool _reopenAfterSignIn = false;
  bool _wasOpen = false;
  std::optional<std::string> _lastMessageId;
  int _followGeneration = 0;
  bool _checkingConnection = false;
  // Whether the open panel stands beside the app (from the last layout).
  bool _beside = false;
  ZelNoticeIds _noticeIds;
  // System back (Escape) reaches the panel before the focus chain and its routes.
  std::optional<std::uint64_t> _backHandler;
  toolkit::async::ListenerHandle _accountListener;
  toolkit::async::ListenerHandle _conversationListener;
  toolkit::async::ListenerHandle _vpnListener;
  toolkit::async::ListenerHandle _payingListener;
};

}  // namespace korvel::app
