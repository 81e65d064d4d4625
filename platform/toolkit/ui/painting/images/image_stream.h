#pragma once

#include "platform/toolkit/ui/painting/images/image_info.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace korvel::toolkit::ui {

// The outcome of loading one image, shared by everything that shows it (the cache holds the
// streams). Listeners hear once, when it completes; one added after completion hears at once,
// synchronously. Used on the UI thread only.
class ImageStream : public std::enable_shared_from_this<ImageStream> {
 public:
  using ListenerId = std::uint64_t;
  struct Listener {
    std::function<void(const ImageInfo&)> onImage;
    // Optional; without it a failure is only visible through error().
    std::function<void(std::exception_ptr)> onError;
  };

  explicit ImageStream(std::string description) : _description(std::move(description)) {}

  const std::string& description() const { return _description; }
  bool isComplete() const { return _info.has_value() || _error != nullptr; }
  // The image once loaded, else null.
  const ImageInfo* info() const { return _info ? &*_info : nullptr; }
  std::exception_ptr error() const { return _error; }

  ListenerId addListener(Listener listener);
  // Removing an unknown or already removed id does nothing.
  void removeListener(ListenerId id);
  std::size_t listenerCount() const { return _listeners.size(); }

  // Completion, by the loader; later calls are ignored (a stream completes once).
  void setImage(ImageInfo info);
  void setError(std::exception_ptr error);

 private:
  void notify();

  std::string _description;
  std::optional<ImageInfo> _info;
  std::exception_ptr _error;
  std::map<ListenerId, Listener> _listeners;
  ListenerId _nextId = 1;
};

using ImageStreamRef = std::shared_ptr<ImageStream>;

}  // namespace korvel::toolkit::ui
