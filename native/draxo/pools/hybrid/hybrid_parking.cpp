// Parking of the hybrid pool for the battery saver: protocol 2 parks with the pool, and
// protocol 1 goes dormant (gives up every carrier) while protocol 2 is healthy enough to
// carry the traffic alone; losing protocol 2 while parked lifts the park.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

namespace korvel::core::pools {

void hybridPool::SetParked(bool on) {
  _parked.store(on);
  applyPark();
}

void hybridPool::applyPark() {
  std::lock_guard park(_parkMu);
  const Engines engines = snapshot();
  const bool on = _parked.load();
  if (auto d2 = std::dynamic_pointer_cast<Parkable>(engines[hybridD2])) d2->SetParked(on);
  const bool d2Healthy = hybridAvailable(engines[hybridD2]) && _failStreak[hybridD2].load() < 2;

  const auto& d1 = engines[hybridD1];
  if (!d1) {
    _d1Dormant.store(false);
    return;
  }
  auto dormant = std::dynamic_pointer_cast<DormantParker>(d1);
  if (on && d2Healthy && dormant) {
    dormant->SetDormant(true);
    _d1Dormant.store(true);
    return;
  }
  // A dormant protocol 1 pool leaves dormancy through SetParked: back to parked (its first
  // carrier awake) or all carriers back.
  if (auto parkable = std::dynamic_pointer_cast<Parkable>(d1)) parkable->SetParked(on);
  _d1Dormant.store(false);
}

void hybridPool::parkEngine(const std::shared_ptr<CarrierPool>& engine) {
  auto parkable = std::dynamic_pointer_cast<Parkable>(engine);
  if (!parkable) return;
  if (auto attached = saver()) parkable->attachSaver(attached);
  if (_parked.load()) {
    applyPark();
    // Unparked while the park was applied: bring the engine back.
    if (!_parked.load()) applyPark();
  }
}

void hybridPool::attachSaver(std::shared_ptr<ParkingSaver> attached) {
  {
    std::lock_guard lock(_saverMu);
    _saver = attached;
  }
  for (const auto& engine : snapshot())
    if (auto parkable = std::dynamic_pointer_cast<Parkable>(engine)) parkable->attachSaver(attached);
}

std::shared_ptr<ParkingSaver> hybridPool::saver() const {
  std::lock_guard lock(_saverMu);
  return _saver.lock();
}

void hybridPool::engineLostWhileParked(int engine) {
  if (engine != hybridD2 || !_parked.load()) return;
  // The engine that stayed awake during the park is gone: the park is lifted.
  if (auto attached = saver()) attached->lifted();
}

void hybridPool::wakeDormantD1() {
  if (_d1Dormant.load()) applyPark();
}

}  // namespace korvel::core::pools
