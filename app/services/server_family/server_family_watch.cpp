#include "app/services/server_family/server_family_watch.h"

#include <utility>

#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
using State = ServerFamilyWatch::State;

bool carriesConfiguration(const ActiveService& service) {
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    if (entry.hasAnyArtefact()) return true;
  }
  return service.configBase64() && !service.configBase64()->empty();
}

// The watch's state lives as long as the longest observation, so an observation may outlast
// the watch object itself.
async::Task<> observeTask(std::shared_ptr<State> state, std::optional<std::string> connectedId,
                          ActiveServiceList services) {
  if (!connectedId) {
    state->pending.reset();
    co_return;
  }
  if (state->busy) co_return;
  const ActiveService* service = nullptr;
  for (const ActiveServicePtr& entry : services) {
    if (entry && entry->id() == *connectedId) {
      service = entry.get();
      break;
    }
  }
  if (service == nullptr || service->operation() || service->provisioning() || !carriesConfiguration(*service)) {
    state->pending.reset();
    co_return;
  }
  const std::string family = ServerFamilyWatch::_state(*service);
  if (state->watched != service->id() || !state->known) {
    state->watched = service->id();
    state->known = family;
    state->pending.reset();
    co_return;
  }
  if (family == *state->known) {
    state->pending.reset();
    co_return;
  }
  if (state->pending != family) {
    state->pending = family;  // a first sighting
    co_return;
  }
  state->pending.reset();
  state->busy = true;
  bool reconnected = false;
  try {
    async::Future<bool> reconnecting = state->reconnect ? state->reconnect(service->id()) : async::makeReadyFuture(false);
    reconnected = co_await reconnecting;
  } catch (...) {
    reconnected = false;
  }
  if (reconnected) state->known = family;
  state->busy = false;
}

}  // namespace

ServerFamilyWatch::ServerFamilyWatch(Reconnect reconnect) : _state_(std::make_shared<State>()) {
  _state_->reconnect = std::move(reconnect);
}

async::Future<void> ServerFamilyWatch::observe(std::optional<std::string> connectedServiceId,
                                               ActiveServiceList services) {
  return observeTask(_state_, std::move(connectedServiceId), std::move(services)).future();
}

void ServerFamilyWatch::noteConnected(const ActiveService& service) {
  _state_->watched = service.id();
  _state_->known = _state(service);
  _state_->pending.reset();
}

std::string ServerFamilyWatch::_state(const ActiveService& service) {
  return text::trim(service.ipv6()).empty() ? kIpv4Only : kIpv6;
}

}  // namespace korvel::app
