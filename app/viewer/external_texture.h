#pragma once
// Draws a registered pixel-buffer texture, scaled to the item. The pixels are read on the render thread while
// the texture lends them, and drawn again each time a new frame of the texture is marked available.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>

#include "viewer/texture_registrar.h"

namespace varno::app {

class ExternalTexture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::TextureRegistrar* registrar READ registrar WRITE setRegistrar NOTIFY registrarChanged)
  // Registered ids count up from 1, far below the range of int, which QML reads as a number.
  Q_PROPERTY(int textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)

 public:
  explicit ExternalTexture(QQuickItem* parent = nullptr);

  [[nodiscard]] TextureRegistrar* registrar() const { return registrar_; }
  void setRegistrar(TextureRegistrar* registrar);
  [[nodiscard]] int textureId() const { return static_cast<int>(texture_id_); }
  void setTextureId(int id);

 signals:
  void registrarChanged();
  void textureIdChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

 private:
  void frameAvailable(qint64 id);

  TextureRegistrar* registrar_ = nullptr;
  qint64 texture_id_ = 0;
  std::atomic<bool> fresh_{true};
};

}  // namespace varno::app
