/*
 * Draws the random poll jitter, from 0 to servicesPollJitterBound(ticks) inclusive, and returns
 * that same value until _pollJitterTicks is emptied.
 */
#include "app/pages/home/services/state/home_services_polling.h"

#include <random>

namespace korvel::app {

int HomeServicesPolling::_servicesPollJitter(int ticks) {
  if (_pollJitterTicks) return *_pollJitterTicks;
  std::random_device seed;
  std::mt19937 generator(seed());
  std::uniform_int_distribution<int> draw(0, servicesPollJitterBound(ticks));
  _pollJitterTicks = draw(generator);
  return *_pollJitterTicks;
}

}  // namespace korvel::app
