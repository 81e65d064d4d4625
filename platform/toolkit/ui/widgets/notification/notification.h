#pragma once

// Notifications bubble up the element tree from a context to the listeners above it.
//
//   struct Saved final : Notification { int count = 0; };
//   NotificationListener<Saved>::create({
//       .onNotification = [&](Saved& n) { show(n.count); return true; },   // true: stop here
//       .child = form});
//   Saved n; n.count = 3; n.dispatch(context);   // from a context below the listener
//
// A listener sees the notifications of its type T (and its subclasses) that come from
// below it, nearest listener first; returning true stops the bubbling. Subclasses of
// Notification may watch each ancestor passed on the way (visitAncestor), which scroll
// notifications use to count the scrollables they leave.

#include <functional>
#include <memory>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

class Notification {
 public:
  virtual ~Notification() = default;
  // Sends this notification to the listeners above `target` (not at it).
  void dispatch(BuildContext& target);

 protected:
  // Called for each ancestor element before its listener (if any) sees the notification.
  virtual void visitAncestor(Element& ancestor) { (void)ancestor; }
};

// What the bubbling looks for; NotificationListener<T> implements it.
class NotificationListenerBase {
 public:
  virtual ~NotificationListenerBase() = default;
  // True to stop the bubbling.
  virtual bool handleNotification(Notification& notification) const = 0;
};

template <class T>
struct NotificationListenerProps {
  KeyRef key;
  // Return true to stop the notification here.
  std::function<bool(T&)> onNotification;
  WidgetPtr child;
};

template <class T>
class NotificationListener final
    : public PropsWidget<NotificationListener<T>, StatelessWidget, NotificationListenerProps<T>>,
      public NotificationListenerBase {
 public:
  using Base = PropsWidget<NotificationListener<T>, StatelessWidget, NotificationListenerProps<T>>;
  using Base::Base;
  WidgetPtr build(BuildContext& context) const override {
    (void)context;
    return this->props.child;
  }
  bool handleNotification(Notification& notification) const override {
    auto* typed = dynamic_cast<T*>(&notification);
    return typed != nullptr && this->props.onNotification && this->props.onNotification(*typed);
  }
};

}  // namespace korvel::toolkit::ui
