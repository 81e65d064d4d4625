#include "app/features/nopay/doors/endpoints/nopay_endpoints.h"

#include <set>

#include "app/features/nopay/doors/list/nopay_door_list.h"

namespace korvel::app {

NopayEndpoints::NopayEndpoints(BuiltInBases bases, DoorSuppliers doors, std::shared_ptr<const NopayDoorTrust> trust)
    : _bases(std::move(bases)), _doors(std::move(doors)), _trust(std::move(trust)) {}

NopayEndpoints NopayEndpoints::over(BuiltInBases bases, std::shared_ptr<const NopayDoorList> list) {
  std::shared_ptr<const NopayDoorTrust> trust(list, &list->trust());
  return NopayEndpoints(std::move(bases),
                        {.doors = [list] { return list->doors(); },
                         .scope = [list] { return list->scope(); },
                         .fallbackDoors = [list] { return list->fallbackDoors(); }},
                        std::move(trust));
}

std::vector<NopayBase> NopayEndpoints::unique(std::vector<NopayBase> bases) {
  std::vector<NopayBase> out;
  std::set<std::string> seen;
  for (NopayBase& b : bases) {
    if (seen.insert(b.base).second) out.push_back(std::move(b));
  }
  return out;
}

std::vector<std::string> NopayEndpoints::doorBaseTexts(const std::vector<NopayBase>& bases) {
  std::vector<std::string> out;
  for (const NopayBase& b : bases) {
    if (b.via == NopayVia::door) out.push_back(b.base);
  }
  return out;
}

std::vector<NopayBase> NopayEndpoints::regular() const {
  std::vector<NopayBase> out;
  auto add = [&out](NopayVia via, const std::string& base) {
    std::string trimmed = trimBase(base);
    if (!trimmed.empty()) out.push_back({via, std::move(trimmed)});
  };
  out.push_back({NopayVia::primary, trimBase(_bases.primary)});
  out.push_back({NopayVia::fallback, trimBase(_bases.fallback)});
  out.push_back({NopayVia::mirror, trimBase(_bases.mirror)});
  for (const std::string& regional : _bases.regional) add(NopayVia::mirror, regional);
  return out;
}

std::vector<NopayBase> NopayEndpoints::basesOf(const std::vector<Door>& doors) const {
  std::vector<NopayBase> out;
  for (const Door& door : doors) {
    if (_trust && _trust->isTrusted(door)) out.push_back({NopayVia::door, trimBase(door.base)});
  }
  return out;
}

std::vector<NopayBase> NopayEndpoints::doorBases() const { return _doors.doors ? basesOf(_doors.doors()) : std::vector<NopayBase>{}; }

std::vector<NopayBase> NopayEndpoints::fallbackDoorBases() const {
  std::vector<NopayBase> out = doorBases();
  if (_doors.fallbackDoors) {
    for (NopayBase& b : basesOf(_doors.fallbackDoors())) out.push_back(std::move(b));
  }
  return out;
}

std::vector<NopayBase> NopayEndpoints::candidates() const {
  std::vector<NopayBase> out = regular();
  for (NopayBase& b : doorBases()) out.push_back(std::move(b));
  return unique(std::move(out));
}

std::vector<NopayBase> NopayEndpoints::regularCandidates() const {
  std::vector<NopayBase> out = regular();
  if (_doors.scope && _doors.scope() == NopayDoorsScope::all) {
    for (NopayBase& b : doorBases()) out.push_back(std::move(b));
  }
  return unique(std::move(out));
}

std::vector<NopayBase> NopayEndpoints::fallbackDoorCandidates() const { return unique(fallbackDoorBases()); }

}  // namespace korvel::app
