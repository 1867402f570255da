#include "viewer/viewer_services.h"

namespace varno::app {

ViewerServices::ViewerServices(TextureRegistrar& textures, FrameChannel* frame, WindowChannel* window,
                               int lines_per_notch, QObject* parent)
    : QObject(parent), textures_(textures), window_(window), lines_per_notch_(lines_per_notch > 0 ? lines_per_notch : 3) {
  if (frame) texture_id_ = frame->videoTextureId();
}

void ViewerServices::setClientSize(int width, int height) {
  if (window_) window_->setClientSize(width, height, false);
}

}  // namespace varno::app
