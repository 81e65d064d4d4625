#pragma once

// NopayEndpoints: the bases the test-drive API races over, and what the test drive adds to
// the app's own API endpoint selection. The regular bases are the app's fixed ones (primary,
// fallback, mirror, the regional mirrors, trailing "/" removed); the door bases are the
// bases of the door list's trusted doors.
//
//   endpoints.candidates()              // regular bases, then door bases, each URL once
//   endpoints.regularCandidates()       // door bases only while the doors' scope is "all"
//   endpoints.fallbackDoorCandidates()  // door bases, then the fallback doors' bases
//   NopayEndpoints::doorBaseTexts(endpoints.candidates())   // what a door hook answers

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/api/transport/nopay_base.h"
#include "app/features/nopay/doors/door/door.h"
#include "app/features/nopay/doors/door/nopay_door_trust.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/services/api_base/api_bases.h"

namespace korvel::app {

class NopayDoorList;

class NopayEndpoints {
 public:
  struct DoorSuppliers {
    std::function<std::vector<Door>()> doors;
    std::function<NopayDoorsScope()> scope;
    std::function<std::vector<Door>()> fallbackDoors;
  };

  NopayEndpoints(BuiltInBases bases, DoorSuppliers doors, std::shared_ptr<const NopayDoorTrust> trust);
  // Suppliers bound to the list (which must outlive the endpoints).
  static NopayEndpoints over(BuiltInBases bases, std::shared_ptr<const NopayDoorList> list);

  std::vector<NopayBase> candidates() const;
  std::vector<NopayBase> regularCandidates() const;
  std::vector<NopayBase> fallbackDoorCandidates() const;

  // The base texts of the door entries, in order.
  static std::vector<std::string> doorBaseTexts(const std::vector<NopayBase>& bases);
  // The first entry of each base text, in order.
  static std::vector<NopayBase> unique(std::vector<NopayBase> bases);

 private:
  std::vector<NopayBase> regular() const;
  std::vector<NopayBase> doorBases() const;
  std::vector<NopayBase> fallbackDoorBases() const;
  std::vector<NopayBase> basesOf(const std::vector<Door>& doors) const;

  BuiltInBases _bases;
  DoorSuppliers _doors;
  std::shared_ptr<const NopayDoorTrust> _trust;
};

}  // namespace korvel::app
