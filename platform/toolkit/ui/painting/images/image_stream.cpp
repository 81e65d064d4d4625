#include "platform/toolkit/ui/painting/images/image_stream.h"

#include <vector>

namespace korvel::toolkit::ui {

ImageStream::ListenerId ImageStream::addListener(Listener listener) {
  const ListenerId id = _nextId++;
  if (isComplete()) {
    // Already there: answer now and keep nothing.
    if (_info && listener.onImage) listener.onImage(*_info);
    if (_error && listener.onError) listener.onError(_error);
    return id;
  }
  _listeners.emplace(id, std::move(listener));
  return id;
}

void ImageStream::removeListener(ListenerId id) { _listeners.erase(id); }

void ImageStream::setImage(ImageInfo info) {
  if (isComplete()) return;
  _info = std::move(info);
  notify();
}

void ImageStream::setError(std::exception_ptr error) {
  if (isComplete() || !error) return;
  _error = error;
  notify();
}

void ImageStream::notify() {
  // A listener may remove others, add new ones (those hear at once) or drop the last owner
  // of this stream: keep it alive and call only those still registered.
  const std::shared_ptr<ImageStream> keepAlive = weak_from_this().lock();
  std::vector<ListenerId> ids;
  for (const auto& entry : _listeners) ids.push_back(entry.first);
  for (ListenerId id : ids) {
    auto it = _listeners.find(id);
    if (it == _listeners.end()) continue;
    Listener l = std::move(it->second);
    _listeners.erase(it);
    if (_info && l.onImage) l.onImage(*_info);
    if (_error && l.onError) l.onError(_error);
  }
}

}  // namespace korvel::toolkit::ui
