#pragma once

// The adapter a stopping engine hands to the next start of the same adapter, so that the
// system keeps its device, its addresses and its routes between two tunnels: what the
// system sends into it meanwhile waits in the device's queue until the next tunnel's pump
// reads it. The connection requests the stopping tunnel had read and not yet answered (and
// the datagrams of its UDP flows without an answer yet) are held with it, to reach the next
// tunnel before anything the device queued. At most one adapter is held; holding another
// closes the earlier one.
//
//   engine->handAdapterOnStop(host.heldAdapter);  // before the stop of a tunnel that moves
//   auto held = host.heldAdapter.take(name);       // the next start, instead of creating one
//   host.heldAdapter.release();                    // no start followed: the device goes

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "lib/netstack/buffer/packet_buffer.h"
#include "platform/wintun/adapter_library.h"

namespace korvel::core::engine {

class HeldAdapter {
 public:
  HeldAdapter() = default;
  HeldAdapter(const HeldAdapter&) = delete;
  HeldAdapter& operator=(const HeldAdapter&) = delete;
  ~HeldAdapter();

  struct Taken {
    std::shared_ptr<platform::wintun::Adapter> adapter;
    std::vector<netstack::PacketBuffer> unanswered;  // packets for the next tunnel first
  };

  // Keeps `adapter` (its session already ended) and the packets its tunnel left unanswered
  // for the next start; closes one held before.
  void hold(std::shared_ptr<platform::wintun::Adapter> adapter, std::vector<netstack::PacketBuffer> unanswered = {});
  // The held adapter and its packets when it has that name (it is no longer held); none
  // otherwise, and a held adapter of another name is closed.
  Taken take(std::string_view name);
  // Closes the held adapter, if any.
  void release();
  bool holding() const;

 private:
  mutable std::mutex _mu;
  std::shared_ptr<platform::wintun::Adapter> _adapter;  // under _mu
  std::vector<netstack::PacketBuffer> _unanswered;      // under _mu
};

}  // namespace korvel::core::engine
