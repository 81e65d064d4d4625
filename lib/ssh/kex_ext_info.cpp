#include "lib/ssh/kex_ext_info.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

namespace korvel::ssh {

namespace {
constexpr std::string_view kServerSigAlgs = "server-sig-algs";
}

std::optional<std::vector<std::string>> ExtInfo::serverSigAlgs() const {
  for (const auto& [name, value] : extensions) {
    if (name != kServerSigAlgs) continue;
    std::vector<std::string> names;
    if (!splitNameList(crypto::toString(value), names)) return std::nullopt;
    return names;
  }
  return std::nullopt;
}

Bytes ExtInfo::encode() const {
  WireWriter w;
  w.byte(msg::kExtInfo).uint32(static_cast<std::uint32_t>(extensions.size()));
  for (const auto& [name, value] : extensions) w.string(name).string(value);
  return w.take();
}

runtime::Result<ExtInfo> ExtInfo::parse(ByteView payload) {
  WireReader r(payload);
  if (r.byte() != msg::kExtInfo) return sshError(SshErrorKind::malformedMessage, "ssh: not an EXT_INFO");
  const std::uint32_t count = r.uint32();
  ExtInfo info;
  for (std::uint32_t i = 0; i < count && !r.failed(); ++i) {
    std::string name = r.text();
    const ByteView value = r.string();
    info.extensions.emplace_back(std::move(name), Bytes(value.begin(), value.end()));
  }
  if (auto err = r.finish("EXT_INFO")) return err;
  return info;
}

Bytes serverExtInfo(const std::vector<std::string>& serverSigAlgs) {
  ExtInfo info;
  info.extensions.emplace_back(std::string(kServerSigAlgs), crypto::toBytes(joinNameList(serverSigAlgs)));
  return info.encode();
}

}  // namespace korvel::ssh
