#include "native/draxo/core/draxo2/control/ctrl_msg.h"

#include <array>
#include <span>

#include "lib/crypto/big_endian.h"
#include "lib/runtime/conn_io.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/endpoint.h"

namespace korvel::core::draxo2 {
namespace {

constexpr std::uint32_t kLeastJSON = 2;
constexpr std::uint32_t kMostJSON = 4096;
constexpr std::uint32_t kLeastEndpoint = 3;
constexpr std::uint32_t kMostEndpoint = 257;

enum class FlowRule { session, odd };

struct CtrlBounds {
  FlowRule flow;
  std::uint32_t lo;
  std::uint32_t hi;
  bool ok = true;
};

CtrlBounds ctrlBounds(std::uint8_t type) {
  switch (static_cast<ctrlType>(type)) {
    case ctrlType::cCapabilities:
    case ctrlType::cSession:
    case ctrlType::cAuthorized:
      return {FlowRule::session, kLeastJSON, kMostJSON};
    case ctrlType::cGoAway:
      return {FlowRule::session, 6, 6};
    case ctrlType::cOpenTCP:
    case ctrlType::cOpenUDP:
    case ctrlType::cOpenOK:
      return {FlowRule::odd, kLeastEndpoint, kMostEndpoint};
    case ctrlType::cOpenErr:
    case ctrlType::cReset:
      return {FlowRule::odd, 2, 2};
    case ctrlType::cFinal:
      return {FlowRule::odd, 8, 8};
  }
  return {FlowRule::session, 0, 0, false};
}

bool flowFits(FlowRule rule, std::uint32_t flow) { return rule == FlowRule::session ? flow == 0 : (flow & 1) == 1; }

}  // namespace

asio::awaitable<runtime::Result<ctrlMsg>> readCtrl(runtime::Conn& r) {
  std::array<std::uint8_t, ctrlHeader> hdr{};
  if (runtime::Error err = co_await runtime::readFull(r, std::as_writable_bytes(std::span(hdr)))) co_return err;
  if (hdr[1] != 0) co_return ErrProtocol();
  const CtrlBounds bounds = ctrlBounds(hdr[0]);
  if (!bounds.ok) co_return ErrProtocol();
  const std::uint32_t length = (std::uint32_t{hdr[2]} << 8) | hdr[3];
  ctrlMsg m{static_cast<ctrlType>(hdr[0]), u32(hdr, 4), {}};
  if (!flowFits(bounds.flow, m.flow) || length < bounds.lo || length > bounds.hi) co_return ErrProtocol();

  m.payload.resize(length);
  if (runtime::Error err = co_await runtime::readFull(r, std::as_writable_bytes(std::span(m.payload)))) {
    if (runtime::is(err, runtime::ErrorKind::endOfStream)) co_return runtime::Error::make(runtime::ErrorKind::unexpectedEnd);
    co_return err;
  }
  switch (m.t) {
    case ctrlType::cGoAway:
      if (u32(m.payload, 2) > kMaxGoAwayDrainMs) co_return ErrProtocol();
      break;
    case ctrlType::cOpenTCP:
    case ctrlType::cOpenUDP:
    case ctrlType::cOpenOK:
      if (!draxo::DecodeEndpoint(m.payload)) co_return ErrProtocol();
      break;
    default:
      break;
  }
  co_return m;
}

crypto::Bytes& appendCtrl(crypto::Bytes& b, const ctrlMsg& m) {
  const std::size_t at = b.size();
  b.resize(at + ctrlHeader);
  b[at] = static_cast<std::uint8_t>(m.t);
  b[at + 1] = 0;
  b[at + 2] = static_cast<std::uint8_t>(m.payload.size() >> 8);
  b[at + 3] = static_cast<std::uint8_t>(m.payload.size());
  crypto::storeBe32(b.data() + at + 4, m.flow);
  b.insert(b.end(), m.payload.begin(), m.payload.end());
  return b;
}

}  // namespace korvel::core::draxo2
