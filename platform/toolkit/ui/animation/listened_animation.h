#pragma once

#include "platform/toolkit/ui/animation/animation.h"
#include "platform/toolkit/ui/animation/listener_list.h"

namespace korvel::toolkit::ui {

// An animation that keeps its own listeners (a controller, or a combination that cannot
// hand registration to one parent). Subclasses call notifyListeners() when the value
// changes and notifyStatusListeners() when the status does.
template <class T>
class ListenedAnimation : public Animation<T> {
 public:
  using typename Animation<T>::ListenerId;
  using typename Animation<T>::StatusListener;

  ListenerId addListener(std::function<void()> listener) override { return _listeners.add(std::move(listener)); }
  void removeListener(ListenerId id) override { _listeners.remove(id); }
  ListenerId addStatusListener(StatusListener listener) override { return _statusListeners.add(std::move(listener)); }
  void removeStatusListener(ListenerId id) override { _statusListeners.remove(id); }

 protected:
  void notifyListeners() const { _listeners.notify(); }
  void notifyStatusListeners(AnimationStatus status) const { _statusListeners.notify(status); }
  void clearListeners() {
    _listeners.clear();
    _statusListeners.clear();
  }

 private:
  ListenerList<> _listeners;
  ListenerList<AnimationStatus> _statusListeners;
};

}  // namespace korvel::toolkit::ui
