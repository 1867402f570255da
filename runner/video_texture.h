#pragma once
// The remote picture that the core publishes, as a texture of the UI. The core's three video exports are bound by
// name from the loaded core library; each new picture is copied once into the frame's own bytes, and the UI's
// render thread reads them in place while the frame lends them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "viewer/texture_registrar.h"

namespace varno::runner {

struct VideoExports {
  void (*set_listener)(void (*listener)(void* context), void* context) = nullptr;
  bool (*size)(std::uint32_t* width, std::uint32_t* height) = nullptr;
  bool (*copy)(std::uint8_t* destination, std::size_t length) = nullptr;

  [[nodiscard]] bool bound() const { return set_listener && size && copy; }
};

// The exports of the core library beside the program (or on the library path); those it lacks stay null.
[[nodiscard]] VideoExports bind_video_exports();

class VideoTexture {
 public:
  // Until the first picture, and for good when the exports are not all bound, the texture is one transparent
  // black pixel.
  explicit VideoTexture(app::TextureRegistrar& registrar);
  // Clears the core's listener first: once that returns no listener call runs and none follows.
  ~VideoTexture();
  VideoTexture(const VideoTexture&) = delete;
  VideoTexture& operator=(const VideoTexture&) = delete;

  [[nodiscard]] qint64 id() const { return id_; }

  // Takes the core's exports and, when all three are there, starts listening for its pictures. Once only.
  void bind(VideoExports exports);

  class Frame final : public app::PixelBufferTexture {
   public:
    Frame() : bytes_(4, 0) {}
    Pixels lock_pixels() override;
    void release_pixels() override { lock_.unlock(); }

    // Takes the core's picture; false (and the previous picture kept) when there is none or it changed between
    // its size and its copy.
    [[nodiscard]] bool take(const VideoExports& exports);

   private:
    std::mutex lock_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> spare_;
    std::size_t width_ = 1;
    std::size_t height_ = 1;
  };

 private:
  static void on_picture(void* context);

  app::TextureRegistrar& registrar_;
  std::shared_ptr<Frame> frame_ = std::make_shared<Frame>();
  VideoExports exports_;
  qint64 id_ = 0;
};

}  // namespace varno::runner
