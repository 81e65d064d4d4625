#pragma once

// NopayDoorSink: where the controller puts the doors of a start answer, and how it asks for
// the door TXT record to be read again (at restore and when the app comes back).
// DoorListNopayDoorSink feeds the app's door list with its resolver.

#include <memory>
#include <vector>

#include "app/features/nopay/doors/door/door.h"
#include "app/features/nopay/doors/dns/nopay_txt_lookup.h"
#include "app/features/nopay/doors/list/nopay_door_list.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayDoorSink {
 public:
  virtual ~NopayDoorSink() = default;
  virtual toolkit::async::Future<void> update(std::vector<std::shared_ptr<const Door>> doors, NopayDoorsScope scope) = 0;
  virtual toolkit::async::Future<void> refreshFromDns() = 0;
};

class DoorListNopayDoorSink final : public NopayDoorSink {
 public:
  DoorListNopayDoorSink(std::shared_ptr<NopayDoorList> list, std::shared_ptr<NopayTxtLookup> resolver)
      : _list(std::move(list)), _resolver(std::move(resolver)) {}
  toolkit::async::Future<void> update(std::vector<std::shared_ptr<const Door>> doors, NopayDoorsScope scope) override {
    std::vector<Door> held;
    held.reserve(doors.size());
    for (const auto& door : doors) {
      if (door) held.push_back(*door);
    }
    return _list->update(std::move(held), scope);
  }
  toolkit::async::Future<void> refreshFromDns() override { return _list->refreshFromDns(_resolver); }

 private:
  std::shared_ptr<NopayDoorList> _list;
  std::shared_ptr<NopayTxtLookup> _resolver;
};

}  // namespace korvel::app
