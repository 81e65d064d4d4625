#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"

#include <memory>

namespace korvel::runtime {

// The two ends of an in-memory, synchronous, unbuffered stream connection. A write on one
// end waits until the other end has read all of it, across as many reads as that takes;
// a read takes what the pending write still holds, up to the caller's buffer. Writes on
// one end go one at a time, never interleaved.
//
// Closing an end fails its own pending and later operations with the closed error; the
// other end then reads end of stream and its writes fail with the closed-pipe error (also
// of the closed kind). closeWrite() (HalfCloser) ends one direction only: the other end
// reads end of stream, the closing end still reads. Each end has its own deadlines on the
// runtime's clock. Both ends offer
// ChunkReader (the rest of the pending write, handed over whole) and WaitObserver.
struct PipeEnds {
  std::shared_ptr<Conn> first;
  std::shared_ptr<Conn> second;
};

PipeEnds makePipe(Runtime& runtime);

}  // namespace korvel::runtime
