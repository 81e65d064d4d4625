#pragma once

// StatefulWidget and State: a widget whose element keeps a mutable State across rebuilds.
//
//   struct CounterProps { KeyRef key; int start = 0; };
//   class Counter final : public PropsWidget<Counter, StatefulWidget, CounterProps> {
//    public:
//     using PropsWidget::PropsWidget;
//     std::shared_ptr<StateBase> createState() const override;
//   };
//   class CounterState final : public State<Counter> {
//     int _count = 0;
//     void initState() override { _count = widget().props.start; }
//     void didUpdateWidget(const Counter& old) override { if (old.props.start != widget().props.start) ... }
//     WidgetPtr build(BuildContext& context) override { ... setState([&] { ++_count; }) ... }
//     void dispose() override { ... }
//   };
//   std::shared_ptr<StateBase> Counter::createState() const { return std::make_shared<CounterState>(); }
//
// Order of calls: initState, didChangeDependencies, build; later didUpdateWidget (new
// configuration) then build, didChangeDependencies (an inherited widget it reads changed)
// then build; deactivate when removed (activate if a GlobalKey puts it back in the same
// frame); dispose at the end of the frame in which it was removed for good.
//
// setState(fn) runs fn at once and schedules a rebuild of this state's element (only that
// subtree) in the next frame. States are shared: asynchronous work holds a
// std::weak_ptr<StateBase> (weak_from_this()) or checks mounted() before touching the
// state. setState after dispose throws std::logic_error.

#include <functional>
#include <memory>

#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

class StatefulElement;

class StateBase : public std::enable_shared_from_this<StateBase> {
 public:
  StateBase();
  virtual ~StateBase();
  StateBase(const StateBase&) = delete;
  StateBase& operator=(const StateBase&) = delete;

  // True from initState until dispose.
  bool mounted() const { return _element != nullptr; }
  // The element's context; throws std::logic_error once unmounted.
  BuildContext& context() const;
  const WidgetPtr& widgetPtr() const { return _widget; }

  // Runs fn now and rebuilds this subtree in the next frame.
  void setState(const std::function<void()>& fn = {});

  virtual void initState() {}
  virtual void didChangeDependencies() {}
  virtual WidgetPtr build(BuildContext& context) = 0;
  virtual void deactivate() {}
  virtual void activate() {}
  virtual void dispose() {}

 protected:
  // Typed in State<W>: didUpdateWidget(const W& oldWidget).
  virtual void didUpdateWidgetBase(const Widget& oldWidget) { (void)oldWidget; }

 private:
  friend class StatefulElement;
  StatefulElement* _element = nullptr;
  WidgetPtr _widget;
  bool _disposed = false;
};

// A state for widgets of type W, with the typed widget() and didUpdateWidget.
template <class W>
class State : public StateBase {
 public:
  // The current configuration.
  const W& widget() const { return static_cast<const W&>(*widgetPtr()); }
  std::shared_ptr<const W> widgetShared() const { return std::static_pointer_cast<const W>(widgetPtr()); }
  // The widget was replaced by a matching one; `oldWidget` is the previous configuration.
  virtual void didUpdateWidget(const W& oldWidget) { (void)oldWidget; }

 private:
  void didUpdateWidgetBase(const Widget& oldWidget) final { didUpdateWidget(static_cast<const W&>(oldWidget)); }
};

class StatefulWidget : public Widget {
 public:
  using Widget::Widget;
  virtual std::shared_ptr<StateBase> createState() const = 0;
  ElementPtr createElement() const override;
};

class StatefulElement final : public ComponentElement {
 public:
  explicit StatefulElement(WidgetPtr widget);
  ~StatefulElement() override;

  StateBase& state() const { return *_state; }
  StateBase* stateBase() const override { return _state.get(); }

  void update(WidgetPtr newWidget) override;
  void activate() override;
  void deactivate() override;
  void unmount() override;
  void didChangeDependencies() override;

 protected:
  WidgetPtr build() override;
  void firstBuild() override;
  void performRebuild() override;

 private:
  std::shared_ptr<StateBase> _state;
  bool _didChangeDependencies = false;
};

}  // namespace korvel::toolkit::ui
