#pragma once

// The Linux IP helper: the tables of one network namespace through rtnetlink (lib/rtnl).
// Linux names a link by its index and name; the Windows names are made from them:
//   - LUID: the link's interface type (rtnl::interfaceTypeOf, the map the tunnel core's
//     platform uses too) over its index, so it converts back to the index;
//   - alias: the link's alias (IFLA_IFALIAS, which may hold any text, spaces too) when set,
//     else its name; the description is the name, and an alias lookup finds either;
//   - GUID: made from the index and type, stable while the link lives.
// The interface metric has no kernel counterpart: a written metric is kept by this port and
// read back, while the kernel keeps choosing routes by their own metric (longest prefix,
// then route metric). A link's MTU is the kernel's. Linux keeps DNS servers outside the
// kernel: the adapter list carries those its owner's source names.

#include <cstdint>
#include <memory>

#include "lib/rtnl/rtnl_types.h"
#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::platform::win {

// The Win32 code a rtnetlink failure is reported with.
std::uint32_t win32CodeOf(const rtnl::Status& status);

// The LUID a link is named by.
InterfaceLuid luidOfLink(const rtnl::Link& link);

}  // namespace korvel::platform::win
