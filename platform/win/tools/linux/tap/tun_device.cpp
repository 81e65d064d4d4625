/*
 * Makes persistent TUN devices with ioctls on /dev/net/tun and removes them with the ip program.
 * Both functions return an empty string on success and the reason otherwise. Creation refuses a
 * name already in use, and deletion first looks up the link's kind over rtnetlink.
 */
#include "platform/win/tools/linux/tap/tun_device.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/rtnl/connection.h"
#include "lib/process/run_program.h"

namespace korvel::platform::win::tools {

std::string createTunDevice(const std::string& name) {
  // IFNAMSIZ is 16 and counts the closing NUL, so 15 characters fit; the zeroed request supplies
  // that NUL after the memcpy.
  if (name.empty() || name.size() >= IFNAMSIZ) return "\"" + name + "\" cannot name a device";
  // TUNSETIFF can attach to an existing persistent TUN device instead of failing, so a taken name
  // is refused beforehand.
  if (::if_nametoindex(name.c_str()) != 0) return "an adapter named " + name + " exists already";
  const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open /dev/net/tun: ") + std::strerror(errno);
  ifreq request{};
  std::memcpy(request.ifr_name, name.data(), name.size());
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::string failure;
  // A TUN device goes away with its last descriptor unless made persistent, so TUNSETPERSIST has
  // to come before the close.
  if (::ioctl(fd, TUNSETIFF, &request) != 0) {
    failure = std::string("cannot make the device: ") + std::strerror(errno);
  } else if (::ioctl(fd, TUNSETPERSIST, 1) != 0) {
    failure = std::string("cannot keep the device: ") + std::strerror(errno);
  }
  ::close(fd);
  return failure;
}

std::string deleteTunDevice(const ToolPaths& paths, const std::string& name) {
  auto opened = rtnl::Connection::open();
  if (!opened.ok()) return "cannot open the route table: " + opened.status.text;
  auto links = opened.value->links();
  if (!links.ok()) return "cannot list the links: " + links.status.text;
  for (const auto& link : links.value) {
    if (link.name != name) continue;
    if (link.kind != "tun") return name + " is not an adapter of ours";
    const std::vector<std::string> del = {paths.ip, "link", "del", "dev", name};
    const auto r = process::runProgram(del);
    return r.ok() ? std::string() : process::describe(del, r);
  }
  return "no adapter named " + name;
}

}  // namespace korvel::platform::win::tools
