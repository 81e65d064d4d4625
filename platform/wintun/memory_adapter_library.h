#pragma once

#include "platform/wintun/adapter_library.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::wintun {

namespace detail {
struct MemoryLibraryState;
struct MemoryDeviceState;
}  // namespace detail

// The system's side of one in-memory adapter: a test plays the operating system here,
// sending packets into the adapter (the core receives them) and taking those the core
// sent. Thread-safe.
class MemoryDevice {
 public:
  MemoryDevice(std::shared_ptr<detail::MemoryLibraryState> library, std::shared_ptr<detail::MemoryDeviceState> device);

  // Queues a packet for the running session's receive ring and signals its read-wait
  // event. False when no session runs or the ring is full (the system drops it).
  bool systemSend(std::span<const std::byte> packet);
  // The oldest packet the core sent, freeing its ring space; nothing when none waits.
  std::optional<std::vector<std::byte>> systemReceive();
  std::size_t waitingForSystem() const;
  bool sessionRunning() const;
  Luid luid() const;

 private:
  std::shared_ptr<detail::MemoryLibraryState> _library;
  std::shared_ptr<detail::MemoryDeviceState> _device;
};

// The adapter library in memory, for unit tests of whatever drives adapters. Adapters
// exist only in this object; failures of any operation can be injected together with the
// log lines the library writes before it fails, as the real library does. Thread-safe.
class MemoryAdapterLibrary final : public AdapterLibrary {
 public:
  enum class Operation { open, create, startSession, receive, allocate, send };

  MemoryAdapterLibrary();
  ~MemoryAdapterLibrary() override;

  runtime::Result<std::shared_ptr<Adapter>> openAdapter(std::string_view name) override;
  runtime::Result<std::shared_ptr<Adapter>> createAdapter(std::string_view name, std::string_view tunnelType,
                                                          std::optional<Guid> requestedGuid) override;

  // The next call of `operation` writes `logLines` to the logger (as errors) and fails
  // with `error`. Injected failures queue up per operation.
  void failNext(Operation operation, runtime::Error error, std::vector<std::string> logLines = {});
  // An adapter of that name that nobody holds, as an earlier run can leave behind.
  void addLeftOver(std::string name);

  // The system side of the adapter of that name; nullptr when none exists.
  std::shared_ptr<MemoryDevice> device(std::string_view name) const;
  bool exists(std::string_view name) const;
  std::size_t adapterCount() const;
  // The tunnel type the adapter was created with (empty for left-over ones).
  std::string tunnelType(std::string_view name) const;

 private:
  std::shared_ptr<detail::MemoryLibraryState> _state;
  runtime::Error takeFailure(Operation operation);
  friend class MemoryAdapterHandle;
  friend class MemorySession;
};

}  // namespace korvel::platform::wintun
