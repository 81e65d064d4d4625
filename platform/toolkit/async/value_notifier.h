#pragma once

#include "platform/toolkit/async/change_notifier.h"

#include <utility>

namespace korvel::toolkit::async {

// A ChangeNotifier holding one value; listeners hear of real changes only, as decided by
// T's operator== (setting an equal value is silent).
template <class T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T initial = T{}) : _value(std::move(initial)) {}

  const T& value() const { return _value; }

  // Stores v and notifies when it differs from the current value; answers whether it did.
  bool setValue(T v) {
    if (v == _value) return false;
    _value = std::move(v);
    notifyListeners();
    return true;
  }

 private:
  T _value;
};

}  // namespace korvel::toolkit::async
