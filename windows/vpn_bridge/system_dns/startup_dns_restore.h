#pragma once

// The start-up undo of a DNS override that an earlier run left behind (it crashed while the
// override was recorded or applied): the recorded adapter gets back the servers it had (its
// static list, or automatic servers when the record names none) and the record goes.
//
//   RestoreDnsOverride(registry, ip, policy.interfaceDns);   // once, before any tunnel

#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"
#include "windows/vpn_bridge/system_dns/interface_dns.h"

namespace korvel::runner::system_dns {

// True when an adapter was reset. A record of the wrong type, too long, empty or with a
// character a command line would treat specially is deleted and not applied.
bool RestoreDnsOverride(platform::win::RegistryPort& registry, platform::win::IpHelperPort& ip, InterfaceDns& dns);

}  // namespace korvel::runner::system_dns
