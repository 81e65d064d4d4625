#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

#include <stdexcept>

#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"

namespace korvel::toolkit::ui {

std::shared_ptr<StateBase> SnackBarMessenger::createState() const {
  return std::make_shared<SnackBarMessengerState>();
}

SnackBarMessengerState* SnackBarMessenger::maybeOf(const BuildContext& context) {
  return context.findAncestorStateOfType<SnackBarMessengerState>();
}

SnackBarMessengerState& SnackBarMessenger::of(const BuildContext& context) {
  auto* messenger = maybeOf(context);
  if (messenger == nullptr) throw std::logic_error("SnackBarMessenger::of: no SnackBarMessenger encloses this context");
  return *messenger;
}

SnackBarMessengerState::~SnackBarMessengerState() = default;

void SnackBarMessengerState::initState() {
  _controller = std::make_shared<AnimationController>(*this, AnimationControllerOptions{.debugLabel = "snack bar"});
  _controller->addStatusListener([this](AnimationStatus status) { statusChanged(status); });
}

void SnackBarMessengerState::dispose() {
  _timer.cancel();
  _controller->dispose();
  // Nobody will see these any more.
  for (auto& pending : _queue) pending.closed.tryComplete(SnackBarClosedReason::remove);
  _queue.clear();
  TickerProviderState::dispose();
}

async::Future<SnackBarClosedReason> SnackBarMessengerState::showSnackBar(SnackBar bar) {
  async::Completer<SnackBarClosedReason> closed(WidgetsBinding::of(context()).executor());
  _queue.push_back({std::move(bar), closed});
  if (_queue.size() == 1) startCurrent();
  return closed.future();
}

void SnackBarMessengerState::startCurrent() {
  if (_queue.empty()) return;
  _closing.reset();
  const SnackBar& bar = _queue.front().bar;
  _controller->setDuration(bar.animationDuration);
  _controller->setValue(0);
  setState();
  _controller->forward().ignore();
}

void SnackBarMessengerState::statusChanged(AnimationStatus status) {
  if (_queue.empty()) return;
  if (status == AnimationStatus::completed && !_closing) {
    _timer = async::Timer(WidgetsBinding::of(context()).executor(), _queue.front().bar.duration,
                          [this] { hideCurrentSnackBar(SnackBarClosedReason::timeout); });
  } else if (status == AnimationStatus::dismissed && _closing && !_startingHide) {
    finishCurrent();
  }
}

void SnackBarMessengerState::hideCurrentSnackBar(SnackBarClosedReason reason) {
  if (_queue.empty() || _closing) return;
  _closing = reason;
  _timer.cancel();
  // A reverse that needs no time ends inside the call: the next bar starts after it.
  _startingHide = true;
  _controller->reverse().ignore();
  _startingHide = false;
  if (_controller->isDismissed() && !_queue.empty() && _closing) finishCurrent();
}

void SnackBarMessengerState::removeCurrentSnackBar(SnackBarClosedReason reason) {
  if (_queue.empty()) return;
  _closing = reason;
  _timer.cancel();
  _controller->stop();
  finishCurrent();
}

void SnackBarMessengerState::finishCurrent() {
  if (_queue.empty()) return;
  Pending done = std::move(_queue.front());
  _queue.pop_front();
  done.closed.tryComplete(_closing.value_or(SnackBarClosedReason::remove));
  _closing.reset();
  if (!_queue.empty()) {
    startCurrent();
  } else if (mounted()) {
    setState();
  }
}

void SnackBarMessengerState::clearSnackBars() {
  while (_queue.size() > 1) {
    _queue.back().closed.tryComplete(SnackBarClosedReason::remove);
    _queue.pop_back();
  }
  hideCurrentSnackBar();
}

WidgetPtr SnackBarMessengerState::buildBar(const SnackBar& bar) {
  WidgetList row{Expanded::create({.child = bar.content})};
  if (!bar.actionLabel.empty()) {
    auto onAction = bar.onAction;
    std::weak_ptr<StateBase> weak = weak_from_this();
    row.push_back(GestureDetector::create(
        {.onTap =
             [weak, onAction] {
               if (onAction) onAction();
               if (auto self = weak.lock(); self && self->mounted()) {
                 static_cast<SnackBarMessengerState&>(*self).hideCurrentSnackBar(SnackBarClosedReason::action);
               }
             },
         .behavior = HitTestBehavior::opaque,
         .child = Container::create(
             {.padding = EdgeInsets::symmetric({.horizontal = 8, .vertical = 4}),
              .child = Text::create({.data = bar.actionLabel, .style = TextStyle{.color = bar.actionColor}})})}));
  }
  return Container::create({.key = bar.key,
                            .padding = EdgeInsets::symmetric({.horizontal = 16, .vertical = 14}),
                            .decoration = BoxDecoration{.color = bar.backgroundColor,
                                                        .borderRadius = BorderRadius::circular(4)},
                            .margin = EdgeInsets::all(8),
                            .child = Row::create({.children = std::move(row)})});
}

WidgetPtr SnackBarMessengerState::build(BuildContext& context) {
  (void)context;
  WidgetList children{widget().props.child};
  if (!_queue.empty()) {
    children.push_back(Positioned::create(
        {.left = 0,
         .right = 0,
         .bottom = 0,
         .child = SafeArea::create(
             {.top = false,
              .child = SlideTransition::create(
                  {.animation = _controller, .begin = {0, 1}, .end = {0, 0}, .child = buildBar(_queue.front().bar)})})}));
  }
  return Stack::create({.fit = StackFit::expand, .children = std::move(children)});
}

}  // namespace korvel::toolkit::ui
