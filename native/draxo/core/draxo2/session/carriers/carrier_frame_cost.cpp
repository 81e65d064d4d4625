/*
 * Charges each frame to one of two meters, data frames by their own bytes and the others by what
 * the session has sent since the last such frame.
 */
#include "native/draxo/core/draxo2/session/carrier_frame_cost.h"

#include <string>

#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

runtime::Error carrierFrameCost::admit(frameType t, std::size_t body, std::uint64_t sent, time::MonoTime now) {
  ++_frames;
  if (t == frameType::fChunk || t == frameType::fDgram) {
    // A body no longer than its fields pays nothing; the test also keeps the unsigned subtraction
    // from wrapping.
    const std::size_t data = body > chunkFields ? body - chunkFields : 0;
    if (_data.admit(now, data)) return {};
    return protocolErrorWith("peer frame cost ceiling: more than " + std::to_string(kData.perSecond) +
                             " data frames a second beyond what their bytes pay for");
  }
  // Each sent byte pays once: totals of 5000 and then 8000 earn 3000 the second time. Data frames
  // leave the mark alone, so earnings wait for the next control frame.
  const std::uint64_t earned = sent - _sentSeen;
  _sentSeen = sent;
  if (_answers.admit(now, static_cast<std::size_t>(earned))) return {};
  return protocolErrorWith("peer frame cost ceiling: more than " + std::to_string(kAnswers.perSecond) +
                           " acknowledgement and control frames a second beyond what the session's sending pays for");
}

}  // namespace korvel::core::draxo2
