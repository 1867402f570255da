#pragma once
// What every viewing screen of the process shares: the video texture the main program fills (its id asked for
// once), the desktop's wheel lines per notch, and the window's client size.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "shell/channels.h"
#include "viewer/floating_tools.h"
#include "viewer/texture_registrar.h"

namespace varno::app {

class ViewerServices : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(varno::app::TextureRegistrar* textures READ textures CONSTANT)
  Q_PROPERTY(bool pictureAvailable READ pictureAvailable CONSTANT)
  Q_PROPERTY(int textureId READ textureId CONSTANT)
  Q_PROPERTY(int linesPerNotch READ linesPerNotch CONSTANT)
  Q_PROPERTY(varno::app::FloatingToolsModel* floatingTools READ floatingTools CONSTANT)

 public:
  // A null frame channel is a main program that cannot show the picture; `window` may be null.
  ViewerServices(TextureRegistrar& textures, FrameChannel* frame, WindowChannel* window, int lines_per_notch,
                 QObject* parent = nullptr);

  [[nodiscard]] TextureRegistrar* textures() const { return &textures_; }
  [[nodiscard]] bool pictureAvailable() const { return texture_id_.has_value(); }
  [[nodiscard]] int textureId() const { return static_cast<int>(texture_id_.value_or(0)); }
  // The lines the desktop scrolls per wheel notch, 3 when it says none.
  [[nodiscard]] int linesPerNotch() const { return lines_per_notch_; }

  // The place and clock of every screen's floating tools.
  [[nodiscard]] FloatingToolsModel* floatingTools() const { return floating_tools_; }
  void setFloatingTools(FloatingToolsModel* tools) { floating_tools_ = tools; }

  // Sizes the window so that its client area is `width` by `height` physical pixels, keeping its top-left corner.
  Q_INVOKABLE void setClientSize(int width, int height);

 private:
  TextureRegistrar& textures_;
  WindowChannel* window_;
  std::optional<qint64> texture_id_;
  int lines_per_notch_;
  FloatingToolsModel* floating_tools_ = nullptr;
};

}  // namespace varno::app
