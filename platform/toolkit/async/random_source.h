#pragma once

#include <cstdint>
#include <random>

namespace korvel::toolkit::async {

// The random numbers app code draws (jitter, picks among equals, sampling). Code takes a
// RandomSource& so a test can hand in a SeededRandomSource, or a scripted fake, and get the
// same draws on every run. Not for secrets: keys and tokens use lib/crypto's CSPRNG.
// An instance belongs to one thread.
class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Uniform in [0, bound); bound must be positive (std::invalid_argument otherwise).
  virtual std::int64_t nextInt(std::int64_t bound) = 0;
  // Uniform in [0, 1).
  virtual double nextDouble() = 0;
  virtual bool nextBool() = 0;
};

// Draws from a 64-bit Mersenne Twister. The engine's output is fixed by the C++ standard and
// the mapping to ranges is our own (no std:: distributions, whose results differ between
// libraries), so a given seed gives the same sequence everywhere.
class EngineRandomSource : public RandomSource {
 public:
  std::int64_t nextInt(std::int64_t bound) override;
  double nextDouble() override;
  bool nextBool() override;

 protected:
  explicit EngineRandomSource(std::uint64_t seed) : _engine(seed) {}

 private:
  std::mt19937_64 _engine;
};

// Seeded once from the operating system: what production code gets.
class SystemRandomSource final : public EngineRandomSource {
 public:
  SystemRandomSource();
};

// Deterministic for a given seed: what tests get.
class SeededRandomSource final : public EngineRandomSource {
 public:
  explicit SeededRandomSource(std::uint64_t seed) : EngineRandomSource(seed) {}
};

}  // namespace korvel::toolkit::async
