#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"

#include <algorithm>
#include <vector>

#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::toolkit::ui {

WidgetPtr AnimatedSwitcher::defaultTransitionBuilder(WidgetPtr child, double value) {
  return Opacity::create({.opacity = value, .child = std::move(child)});
}

WidgetPtr AnimatedSwitcher::defaultLayoutBuilder(WidgetPtr current, WidgetList previous) {
  WidgetList children = std::move(previous);
  if (current) children.push_back(std::move(current));
  return Stack::create({.alignment = Alignment::center, .children = std::move(children)});
}

namespace {

class AnimatedSwitcherState final : public TickerProviderState<AnimatedSwitcher> {
 public:
  void initState() override {
    if (widget().props.child) _current = makeEntry(widget().props.child, /*shown=*/true);
  }

  void didUpdateWidget(const AnimatedSwitcher&) override {
    const WidgetPtr& next = widget().props.child;
    for (auto& entry : _entries) {
      entry->controller->setDuration(widget().props.duration);
      entry->controller->setReverseDuration(widget().props.reverseDuration);
    }
    if (_current && next && Widget::canUpdate(*_current->widget, *next)) {
      _current->widget = next;
      return;
    }
    if (!_current && !next) return;
    if (_current) {
      _current->outgoing = true;
      _current->controller->reverse().ignore();
      _current = nullptr;
    }
    if (next) {
      _current = makeEntry(next, /*shown=*/false);
      _current->controller->forward().ignore();
    }
  }

  WidgetPtr build(BuildContext&) override {
    // Children that finished fading out go now.
    for (auto& entry : _entries) {
      if (entry->gone) entry->controller->dispose();
    }
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const auto& e) { return e->gone; }),
                   _entries.end());
    const auto& p = widget().props;
    WidgetPtr current;
    WidgetList previous;
    for (const auto& entry : _entries) {
      const double t = entry->controller->value();
      const CurvePtr& curve = entry->outgoing ? p.switchOutCurve : p.switchInCurve;
      const double v = curve ? curve->transform(t) : t;
      WidgetPtr shown = p.transitionBuilder ? p.transitionBuilder(entry->widget, v)
                                            : AnimatedSwitcher::defaultTransitionBuilder(entry->widget, v);
      WidgetPtr keyed = KeyedSubtree::create({.key = entry->key, .child = std::move(shown)});
      if (entry.get() == _current) {
        current = std::move(keyed);
      } else {
        previous.push_back(std::move(keyed));
      }
    }
    return p.layoutBuilder ? p.layoutBuilder(std::move(current), std::move(previous))
                           : AnimatedSwitcher::defaultLayoutBuilder(std::move(current), std::move(previous));
  }

  void dispose() override {
    for (auto& entry : _entries) entry->controller->dispose();
    _entries.clear();
    _current = nullptr;
    TickerProviderState::dispose();
  }

 private:
  struct Entry {
    WidgetPtr widget;
    KeyRef key;
    std::shared_ptr<AnimationController> controller;
    bool outgoing = false;
    bool gone = false;
  };

  Entry* makeEntry(WidgetPtr child, bool shown) {
    auto entry = std::make_shared<Entry>();
    entry->widget = std::move(child);
    entry->key = ValueKey<int>::make(_serial++);
    entry->controller = std::make_shared<AnimationController>(
        *this, AnimationControllerOptions{.value = shown ? 1.0 : 0.0,
                                          .duration = widget().props.duration,
                                          .reverseDuration = widget().props.reverseDuration,
                                          .debugLabel = "AnimatedSwitcher"});
    Entry* raw = entry.get();
    entry->controller->addListener([this] {
      if (mounted()) setState();
    });
    entry->controller->addStatusListener([this, raw](AnimationStatus status) {
      if (status != AnimationStatus::dismissed || !raw->outgoing) return;
      raw->gone = true;
      if (mounted()) setState();
    });
    _entries.push_back(std::move(entry));
    return raw;
  }

  std::vector<std::shared_ptr<Entry>> _entries;  // in the order they came
  Entry* _current = nullptr;
  int _serial = 0;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedSwitcher::createState() const { return std::make_shared<AnimatedSwitcherState>(); }

}  // namespace korvel::toolkit::ui
