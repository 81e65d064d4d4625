#pragma once

// RevisionCounter: an observable integer that only grows, by one per change. Holders
// remember the value they started with and compare it later; listeners hear of every raise.

#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

class RevisionCounter : public toolkit::async::ChangeNotifier {
 public:
  int value() const { return _value; }

  // One more change; listeners are told at once.
  void raise() {
    ++_value;
    notifyListeners();
  }

 private:
  int _value = 0;
};

}  // namespace korvel::app
