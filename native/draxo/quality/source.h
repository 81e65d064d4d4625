#pragma once

// What the quality reply reads of a running tunnel.

#include <cstdint>
#include <string>

namespace korvel::core::quality {

class Source {
 public:
  virtual ~Source() = default;
  virtual int Carriers() const = 0;
  // The connect stages and the metrics, each a JSON text.
  virtual std::string ConnectStages() const = 0;
  virtual std::string LastError() const = 0;
  virtual std::int64_t LinkDrops() const = 0;
  virtual std::string Metrics() const = 0;
};

}  // namespace korvel::core::quality
