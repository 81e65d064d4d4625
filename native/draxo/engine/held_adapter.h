#pragma once

// The adapter a stopping engine hands to the next start of the same adapter, so that the
// system keeps its device, its addresses and its routes between two tunnels: what the
// system sends into it meanwhile waits in the device's queue until the next tunnel's pump
// reads it. At most one adapter is held; holding another closes the earlier one.
//
//   engine->handAdapterOnStop(host.heldAdapter);  // before the stop of a tunnel that moves
//   auto adapter = host.heldAdapter.take(name);    // the next start, instead of creating one
//   host.heldAdapter.release();                    // no start followed: the device goes

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/wintun/adapter_library.h"

namespace korvel::core::engine {

class HeldAdapter {
 public:
  HeldAdapter() = default;
  HeldAdapter(const HeldAdapter&) = delete;
  HeldAdapter& operator=(const HeldAdapter&) = delete;
  ~HeldAdapter();

  // Keeps `adapter` (its session already ended) for the next start; closes one held before.
  void hold(std::shared_ptr<platform::wintun::Adapter> adapter);
  // The held adapter when it has that name (it is no longer held); none otherwise, and a
  // held adapter of another name is closed.
  std::shared_ptr<platform::wintun::Adapter> take(std::string_view name);
  // Closes the held adapter, if any.
  void release();
  bool holding() const;

 private:
  mutable std::mutex _mu;
  std::shared_ptr<platform::wintun::Adapter> _adapter;  // under _mu
};

}  // namespace korvel::core::engine
