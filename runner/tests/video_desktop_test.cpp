// A picture published through the core's video exports reaches the screen through the video texture, drawn by
// either of the UI's renderers; the renderer is chosen once per process, and each case has a process of its own.
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include "desktop_session.h"
#include "qt_test_app.h"
#include "window_waits.h"
#include "video/picture_store.h"
#include "video/video_exports.h"
#include "video_texture.h"

namespace varno::runner {
namespace {

// Four quadrants of distinct colours, RGBA.
media::Picture quadrants(std::uint32_t width, std::uint32_t height) {
  media::Picture picture{.pixels = wire::Bytes(std::size_t(width) * height * 4), .width = width, .height = height};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const int quadrant = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
      const std::uint8_t colours[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 60, 210}, {240, 220, 20}};
      std::uint8_t* p = &picture.pixels[(std::size_t(y) * width + x) * 4];
      p[0] = colours[quadrant][0];
      p[1] = colours[quadrant][1];
      p[2] = colours[quadrant][2];
      p[3] = 255;
    }
  return picture;
}

void shows_the_picture_published_through_the_core_exports(QSGRendererInterface::GraphicsApi renderer) {
  static test::DesktopSession desktop;
  ASSERT_TRUE(desktop.ready());
  test::qt_app();
  QQuickWindow::setGraphicsApi(renderer);
  app::TextureRegistrar registrar;
  VideoTexture texture(registrar);
  texture.bind({.set_listener = &varno_video_set_listener, .size = &varno_video_size, .copy = &varno_video_copy});

  QTemporaryDir dir;
  const QString qml = dir.filePath("Frame.qml");
  QFile file(qml);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("import QtQuick\nimport VarNo\nExternalTexture { width: 128; height: 96 }\n");
  file.close();
  QQuickView view;
  view.engine()->addImportPath(QStringLiteral("qrc:/"));
  view.setInitialProperties({{"registrar", QVariant::fromValue(&registrar)}, {"textureId", texture.id()}});
  view.setSource(QUrl::fromLocalFile(qml));
  ASSERT_EQ(view.status(), QQuickView::Ready);
  view.show();
  ASSERT_TRUE(test::exposed(&view));

  const media::Picture picture = quadrants(128, 96);
  video::show_picture(picture);
  const auto matches = [&] {
    const QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGBA8888);
    if (shot.size() != QSize(128, 96)) return false;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x)
        if (std::memcmp(shot.constScanLine(y) + x * 4, &picture.pixels[(std::size_t(y) * 128 + x) * 4], 4) != 0)
          return false;
    return true;
  };
  QElapsedTimer timer;
  timer.start();
  while (!matches() && timer.elapsed() < 30000) QTest::qWait(20);
  EXPECT_TRUE(matches());
  video::clear_pictures();
}

TEST(VideoTextureDesktop, ShowsThePicturePublishedThroughTheCoreExportsWithOpenGL) {
  shows_the_picture_published_through_the_core_exports(QSGRendererInterface::OpenGL);
}

TEST(VideoTextureDesktop, ShowsThePicturePublishedThroughTheCoreExportsInSoftware) {
  shows_the_picture_published_through_the_core_exports(QSGRendererInterface::Software);
}

}  // namespace
}  // namespace varno::runner
