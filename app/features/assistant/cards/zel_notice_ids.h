#pragma once

// ZelNoticeIds: the identity numbers of the assistant panel's uncertain-action notices, one
// per action id, handed out once: the first ask raises the serial and keeps its new value
// for the id; later asks answer the same number. clear() forgets the ids (account change);
// the serial never goes back, so a notice after a clear is a new notice.
//
//   int identity = noticeIds.identityFor(action.id);

#include <map>
#include <string>

namespace korvel::app {

class ZelNoticeIds {
 public:
  int identityFor(const std::string& actionId) {
    auto [it, added] = _ids.try_emplace(actionId, 0);
    if (added) it->second = ++_serial;
    return it->second;
  }
  void clear() { _ids.clear(); }
  int serial() const { return _serial; }

 private:
  std::map<std::string, int> _ids;
  int _serial = 0;
};

}  // namespace korvel::app
