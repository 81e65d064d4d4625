#pragma once

// SnackBarMessenger: shows short messages at the bottom of the app, one at a time; later
// ones wait in a queue. Put it around the navigator so messages survive page changes.
//
//   SnackBarMessenger::create({.child = Navigator::create({...})})
//   auto closed = SnackBarMessenger::of(context).showSnackBar(
//       {.content = Text::create({.data = "Copied"}), .duration = 4s,
//        .actionLabel = "Undo", .onAction = [] { undo(); }});
//   // closed: Future<SnackBarClosedReason> (timeout, action, hide, remove)
//   SnackBarMessenger::of(context).hideCurrentSnackBar();     // slides out, the next follows
//   SnackBarMessenger::of(context).clearSnackBars();          // and drops the queue
//
// A bar slides up over `animationDuration`, stays `duration` (on the executor's clock, so
// virtual time in tests) and slides down; then the next one in the queue shows.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

using namespace std::chrono_literals;

enum class SnackBarClosedReason { timeout, action, hide, remove };

struct SnackBar {
  KeyRef key;
  WidgetPtr content;
  Duration duration = 4s;
  std::string actionLabel;
  std::function<void()> onAction;
  Color backgroundColor = Color(0xFF323232);
  Color actionColor = Color(0xFF8AB4F8);
  Duration animationDuration = 250ms;
};

struct SnackBarMessengerProps {
  KeyRef key;
  WidgetPtr child;
};

class SnackBarMessengerState;

class SnackBarMessenger final : public PropsWidget<SnackBarMessenger, StatefulWidget, SnackBarMessengerProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  // The nearest messenger; throws std::logic_error when there is none.
  static SnackBarMessengerState& of(const BuildContext& context);
  static SnackBarMessengerState* maybeOf(const BuildContext& context);
};

class SnackBarMessengerState final : public TickerProviderState<SnackBarMessenger> {
 public:
  ~SnackBarMessengerState() override;

  async::Future<SnackBarClosedReason> showSnackBar(SnackBar bar);
  // Slides the bar on screen out (the next one follows).
  void hideCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::hide);
  // Takes it away at once.
  void removeCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::remove);
  // Drops the queue (those bars close as removed) and hides the bar on screen.
  void clearSnackBars();

  bool hasCurrentSnackBar() const { return !_queue.empty(); }
  // Bars waiting behind the one on screen.
  std::size_t queuedCount() const { return _queue.empty() ? 0 : _queue.size() - 1; }

  void initState() override;
  void dispose() override;
  WidgetPtr build(BuildContext& context) override;

 private:
  struct Pending {
    SnackBar bar;
    async::Completer<SnackBarClosedReason> closed;
  };
  void startCurrent();
  void statusChanged(AnimationStatus status);
  void finishCurrent();
  WidgetPtr buildBar(const SnackBar& bar);

  std::shared_ptr<AnimationController> _controller;
  std::deque<Pending> _queue;
  std::optional<SnackBarClosedReason> _closing;
  bool _startingHide = false;
  async::Timer _timer;
};

}  // namespace korvel::toolkit::ui
