#include "native/draxo/core/draxo2/session/out_frame.h"

namespace korvel::core::draxo2 {

frameClass outFrame::cls() const {
  switch (t) {
    case frameType::fChunk:
      if (a == 0) return clsControl;  // the control stream goes with the control frames
      return prio ? clsLatency : clsBulk;
    case frameType::fDgram:
      return latency ? clsLatency : clsDgram;
    default:
      return clsControl;
  }
}

}  // namespace korvel::core::draxo2
