#include "video_texture.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

namespace varno::runner {

VideoExports bind_video_exports() {
  // Where the call layer finds it: beside the program, else (during development) in the build folder.
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libvarno_bridge.so");
  const QByteArray name = QFileInfo::exists(beside) ? QFile::encodeName(beside) : QByteArray(VARNO_BRIDGE_BUILD_PATH);
  // The call layer loads the same library; the second open finds it loaded. It is never closed.
  void* library = dlopen(name.constData(), RTLD_NOW);
  VideoExports exports;
  if (!library) return exports;
  exports.set_listener = reinterpret_cast<decltype(exports.set_listener)>(dlsym(library, "varno_video_set_listener"));
  exports.size = reinterpret_cast<decltype(exports.size)>(dlsym(library, "varno_video_size"));
  exports.copy = reinterpret_cast<decltype(exports.copy)>(dlsym(library, "varno_video_copy"));
  return exports;
}

VideoTexture::VideoTexture(app::TextureRegistrar& registrar)
    : registrar_(registrar), id_(registrar_.register_texture(frame_)) {}

void VideoTexture::bind(VideoExports exports) {
  if (exports_.bound()) return;
  exports_ = exports;
  if (exports_.bound()) exports_.set_listener(&VideoTexture::on_picture, this);
}

VideoTexture::~VideoTexture() {
  if (exports_.bound()) exports_.set_listener(nullptr, nullptr);
  // An item that is drawing keeps its own reference to the frame until it is done.
  registrar_.unregister_texture(id_);
}

app::PixelBufferTexture::Pixels VideoTexture::Frame::lock_pixels() {
  lock_.lock();
  return {bytes_.data(), width_, height_};
}

bool VideoTexture::Frame::take(const VideoExports& exports) {
  // The size is read under the same lock as the copy, so the recorded size always matches the bytes; the copy
  // goes to a spare buffer so that a failed copy leaves the previous picture whole.
  std::lock_guard hold(lock_);
  std::uint32_t width = 0, height = 0;
  if (!exports.size(&width, &height) || width == 0 || height == 0) return false;
  spare_.resize(std::size_t(std::uint64_t(width) * height * 4));
  if (!exports.copy(spare_.data(), spare_.size())) return false;
  bytes_.swap(spare_);
  width_ = width;
  height_ = height;
  return true;
}

void VideoTexture::on_picture(void* context) {
  auto* self = static_cast<VideoTexture*>(context);
  if (self->frame_->take(self->exports_)) self->registrar_.mark_frame_available(self->id_);
}

}  // namespace varno::runner
