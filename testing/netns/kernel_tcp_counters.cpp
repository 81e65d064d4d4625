#include "testing/netns/kernel_tcp_counters.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace korvel::testing::netns {

namespace {

// The counters of one group ("Tcp", "TcpExt") of a /proc/net table: the kernel writes a
// line of names and then a line of values, both led by "Group:".
std::map<std::string, std::uint64_t> readGroup(const std::string& path, const std::string& group) {
  std::map<std::string, std::uint64_t> out;
  std::ifstream in(path);
  std::string names;
  std::string values;
  const std::string lead = group + ":";
  while (std::getline(in, names)) {
    if (names.rfind(lead + " ", 0) != 0) continue;
    if (!std::getline(in, values)) break;
    std::istringstream n(names.substr(lead.size()));
    std::istringstream v(values.substr(lead.size()));
    std::string name;
    std::string value;
    while (n >> name && v >> value) {
      // Tcp MaxConn is -1; every counter read here is non-negative.
      if (!value.empty() && value[0] != '-') out[name] = std::stoull(value);
    }
    break;
  }
  return out;
}

}  // namespace

runtime::Result<KernelTcpCounters> kernelTcpCounters(const NetworkNamespace& ns) {
  std::map<std::string, std::uint64_t> tcp;
  std::map<std::string, std::uint64_t> ext;
  // /proc/thread-self/net shows the network namespace of the reading thread.
  auto entered = ns.runInside([&] {
    tcp = readGroup("/proc/thread-self/net/snmp", "Tcp");
    ext = readGroup("/proc/thread-self/net/netstat", "TcpExt");
  });
  if (entered) return entered;
  const std::pair<const std::map<std::string, std::uint64_t>*, const char*> wanted[] = {
      {&tcp, "OutSegs"}, {&tcp, "RetransSegs"}, {&ext, "TCPTimeouts"}, {&ext, "TCPFastRetrans"}};
  for (const auto& [group, name] : wanted) {
    if (!group->contains(name)) {
      return runtime::Error::make(runtime::ErrorKind::other, std::string("kernel TCP counter missing: ") + name);
    }
  }
  KernelTcpCounters counters;
  counters.segmentsSent = tcp.at("OutSegs");
  counters.retransmits = tcp.at("RetransSegs");
  counters.timeouts = ext.at("TCPTimeouts");
  counters.fastRetransmits = ext.at("TCPFastRetrans");
  return counters;
}

}  // namespace korvel::testing::netns
