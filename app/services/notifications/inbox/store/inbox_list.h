#pragma once

// InboxList: the list notifier of an inbox store. The list is only ever replaced as a whole,
// and every replacement tells the listeners, also when the new list equals the old one (a
// refresh that found nothing new still counts as one for a screen waiting on it).
//
//   auto handle = Announcements::items().addScopedListener(redraw);
//   for (const Announcement& a : Announcements::items().value()) ...

#include <utility>
#include <vector>

#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

template <class Record>
class InboxList : public toolkit::async::ChangeNotifier {
 public:
  const std::vector<Record>& value() const { return _value; }
  void setValue(std::vector<Record> list) {
    _value = std::move(list);
    notifyListeners();
  }

 private:
  std::vector<Record> _value;
};

}  // namespace korvel::app
