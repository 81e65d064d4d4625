#pragma once

#include "platform/wintun/adapter_library.h"

#include <memory>
#include <optional>
#include <string_view>

namespace korvel::platform::wintun {

// The adapter library on a Linux TUN device (/dev/net/tun, layer 3, no packet
// information header, a virtio-net header in front of each packet where the kernel has
// them). Offloads: a session asks for them with enableReceiveOffloads() (TUNSETOFFLOAD
// with open checksums, TCP segmentation for IPv4 and IPv6 and, where the kernel has it,
// UDP segmentation; what the kernel refuses is left out) and then reads large segments
// of up to 64 KiB with their facts; it always sends large segments and open checksums
// (sendsOffloads()), and sendPackets() writes a batch from the caller's bytes (one writev
// of header and packet each, one hold of the descriptor for the batch). Without
// virtio-net headers the session is plain and cuts what it is given to send. The adapter's name maps to the interface name through
// linuxInterfaceName(); the device lives while its creating handle is open (a persistent
// device of that name that nobody holds is taken over). The session reads and writes the
// device's descriptor without blocking; its read-wait event is the descriptor itself.
// Starting a session sets the link up where the device is in this process's namespace,
// as the target platform's adapter comes up with its session (a device moved elsewhere is
// left to whoever moved it); addresses and routes belong to whoever configures the interface, not to the
// library. Needs CAP_NET_ADMIN.
//
// LUIDs are made as the target platform makes them for virtual adapters: interface type
// 53 in the top 16 bits and the interface index at creation in the net-index bits.
class TunAdapterLibrary final : public AdapterLibrary {
 public:
  TunAdapterLibrary() = default;

  runtime::Result<std::shared_ptr<Adapter>> openAdapter(std::string_view name) override;
  runtime::Result<std::shared_ptr<Adapter>> createAdapter(std::string_view name, std::string_view tunnelType,
                                                          std::optional<Guid> requestedGuid) override;
};

}  // namespace korvel::platform::wintun
