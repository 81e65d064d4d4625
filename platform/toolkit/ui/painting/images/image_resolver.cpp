#include "platform/toolkit/ui/painting/images/image_resolver.h"

#include <stdexcept>

namespace korvel::toolkit::ui {
namespace {

// The worker's part: read and decode. Takes the provider by value (shared) so it outlives
// the request.
ImageInfo loadOnWorker(const ImageProviderRef& provider, const std::string& what) {
  return decodeImage(provider->loadBytes(), provider->scale(), what);
}

ImageStreamRef startLoad(const ImageProviderRef& provider, async::WorkerPool& workers) {
  const ImageKey key = provider->key();
  const std::string what = key.kind + ":" + key.id;
  auto stream = std::make_shared<ImageStream>(what);
  async::Future<ImageInfo> loaded = workers.run([provider, what] { return loadOnWorker(provider, what); });
  std::weak_ptr<ImageStream> weak = stream;
  loaded.onComplete([weak](const async::Future<ImageInfo>& done) {
    const ImageStreamRef target = weak.lock();
    if (!target) {
      done.ignore();  // nobody wants it any more
      return;
    }
    if (done.hasError()) {
      target->setError(done.error());
    } else {
      target->setImage(done.value());
    }
  });
  return stream;
}

}  // namespace

ImageStreamRef resolveImage(const ImageProviderRef& provider, const ImageConfiguration& configuration) {
  if (!provider) throw std::invalid_argument("resolveImage needs a provider");
  if (configuration.workers == nullptr) throw std::invalid_argument("resolveImage needs a worker pool");
  if (configuration.cache == nullptr) return startLoad(provider, *configuration.workers);
  return configuration.cache->putIfAbsent(provider->key(),
                                          [&] { return startLoad(provider, *configuration.workers); });
}

async::Future<ImageInfo> whenLoaded(const ImageStreamRef& stream) {
  async::Completer<ImageInfo> done;
  stream->addListener({[done](const ImageInfo& info) { done.complete(info); },
                       [done](std::exception_ptr error) { done.completeError(error); }});
  return done.future();
}

}  // namespace korvel::toolkit::ui
