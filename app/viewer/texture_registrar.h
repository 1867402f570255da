#pragma once
// Textures whose pixels the main program fills from another thread and the UI draws by id. A texture lends its
// pixels to the render thread between lock_pixels() and release_pixels(); whoever publishes a new picture marks
// it available, which makes the items showing that id draw again.
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace varno::app {

class PixelBufferTexture {
 public:
  struct Pixels {
    const std::uint8_t* bytes;  // RGBA, rows top to bottom without padding
    std::size_t width;
    std::size_t height;
  };
  virtual ~PixelBufferTexture() = default;
  // The pixels stay valid and unchanged until release_pixels().
  virtual Pixels lock_pixels() = 0;
  virtual void release_pixels() = 0;
};

class TextureRegistrar : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the main program")

 public:
  using QObject::QObject;

  [[nodiscard]] qint64 register_texture(std::shared_ptr<PixelBufferTexture> texture);
  // The texture stays alive while an item still draws from it.
  void unregister_texture(qint64 id);
  [[nodiscard]] std::shared_ptr<PixelBufferTexture> find(qint64 id) const;

  // Any thread.
  void mark_frame_available(qint64 id) { emit frameAvailable(id); }

 signals:
  void frameAvailable(qint64 id);

 private:
  mutable QMutex lock_;
  qint64 next_id_ = 1;
  QHash<qint64, std::shared_ptr<PixelBufferTexture>> textures_;
};

}  // namespace varno::app
