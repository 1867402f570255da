#include "viewer/external_texture.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

namespace varno::app {

ExternalTexture::ExternalTexture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void ExternalTexture::setRegistrar(TextureRegistrar* registrar) {
  if (registrar == registrar_) return;
  if (registrar_) disconnect(registrar_, nullptr, this, nullptr);
  registrar_ = registrar;
  if (registrar_)
    connect(registrar_, &TextureRegistrar::frameAvailable, this, &ExternalTexture::frameAvailable,
            Qt::QueuedConnection);
  fresh_ = true;
  update();
  emit registrarChanged();
}

void ExternalTexture::setTextureId(int id) {
  if (id == texture_id_) return;
  texture_id_ = id;
  fresh_ = true;
  update();
  emit textureIdChanged();
}

void ExternalTexture::frameAvailable(qint64 id) {
  if (id != texture_id_) return;
  fresh_ = true;
  update();
}

QSGNode* ExternalTexture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGSimpleTextureNode*>(old);
  const auto texture = registrar_ ? registrar_->find(texture_id_) : nullptr;
  if (!texture) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = new QSGSimpleTextureNode;
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    fresh_ = true;
  }
  if (fresh_.exchange(false)) {
    const auto pixels = texture->lock_pixels();
    // The scene graph uploads later than this call: the image is copied while the pixels are lent.
    const QImage image = QImage(pixels.bytes, int(pixels.width), int(pixels.height), int(pixels.width * 4),
                                QImage::Format_RGBA8888)
                             .copy();
    texture->release_pixels();
    node->setTexture(window()->createTextureFromImage(image));
  }
  node->setRect(boundingRect());
  return node;
}

}  // namespace varno::app
