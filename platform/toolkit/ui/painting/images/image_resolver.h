#pragma once

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/ui/painting/images/image_cache.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"
#include "platform/toolkit/ui/painting/images/image_stream.h"

namespace korvel::toolkit::ui {

// Where images are loaded: the cache that shares them and the workers that read and decode
// them. Made by the owner of the binding (a back end or a test) and handed down.
struct ImageConfiguration {
  ImageCache* cache = nullptr;
  async::WorkerPool* workers = nullptr;
};

// The stream of the provider's image: from the cache, or a new load whose bytes are read and
// decoded on a worker and whose result completes the stream on the calling executor's
// thread. Must be called where an executor is current.
ImageStreamRef resolveImage(const ImageProviderRef& provider, const ImageConfiguration& configuration);

// The image as a future, completed when the stream completes (on the current executor).
async::Future<ImageInfo> whenLoaded(const ImageStreamRef& stream);

}  // namespace korvel::toolkit::ui
