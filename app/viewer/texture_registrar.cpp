#include "viewer/texture_registrar.h"

namespace varno::app {

qint64 TextureRegistrar::register_texture(std::shared_ptr<PixelBufferTexture> texture) {
  QMutexLocker hold(&lock_);
  const qint64 id = next_id_++;
  textures_.insert(id, std::move(texture));
  return id;
}

void TextureRegistrar::unregister_texture(qint64 id) {
  QMutexLocker hold(&lock_);
  textures_.remove(id);
}

std::shared_ptr<PixelBufferTexture> TextureRegistrar::find(qint64 id) const {
  QMutexLocker hold(&lock_);
  return textures_.value(id);
}

}  // namespace varno::app
