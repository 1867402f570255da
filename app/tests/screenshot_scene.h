// What every screenshot test sets up first: the application on a private X server, a settings file of the test's
// own with the language, appearance, texts and theme read from it, and the window made from the test's QML root,
// grabbed as "<name>-<language>.png" into build/screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/theme/theme.h"
#include "screenshot_window.h"

namespace varno::test {

class ScreenshotScene : public ::testing::Test {
 protected:
  explicit ScreenshotScene(bool dark = false) : theme_{appearance_, [dark] { return dark; }} {
    QDir().mkpath(folder_);
    engine_.addImportPath(QStringLiteral("qrc:/"));
    polish_loops().clear();
    earlier_handler() = qInstallMessageHandler(&note_polish_loops);
  }

  // The window goes before the models of the test that it shows.
  void TearDown() override {
    window_.reset();
    qInstallMessageHandler(earlier_handler());
    // A layout whose size keeps changing while it is laid out never settles on screen: every scene fails on it.
    EXPECT_TRUE(polish_loops().isEmpty()) << polish_loops().join('\n').toStdString();
  }

  // Makes the window from the QML root (named `url`) with these properties and the theme, and waits until it shows.
  void show(const QByteArray& root_qml, const QString& url, QVariantMap properties) {
    properties.insert(QStringLiteral("theme"), QVariant::fromValue(&theme_));
    QQmlComponent component(&engine_);
    component.setData(root_qml, QUrl(url));
    window_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    ASSERT_TRUE(window_) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  void resize(QSize size) { ASSERT_TRUE(resize_window(*window_, size)); }

  QString grab(const QString& name) {
    const QString path = folder_ + "/" + name + "-" + texts_.localeName() + ".png";
    EXPECT_TRUE(grab_window(*window_, path)) << path.toStdString();
    return path;
  }

  // Qt's message handler has no room for a context, so the scene keeps what it heard where the handler finds it.
  static QStringList& polish_loops() {
    static QStringList heard;
    return heard;
  }
  static QtMessageHandler& earlier_handler() {
    static QtMessageHandler handler = nullptr;
    return handler;
  }
  static void note_polish_loops(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("Polish loop detected"))) polish_loops().append(message);
    if (earlier_handler()) earlier_handler()(type, context, message);
  }

  // The desktop and the application come first: the texts and the engine need them.
  QApplication& app_ = desktop_app();
  QString folder_ = QStringLiteral(VARNO_BINARY_DIR "/../screenshots");
  QTemporaryDir dir_;
  QSettings settings_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  app::LanguageSetting language_{settings_};
  app::AppearanceSetting appearance_{settings_};
  app::AppTexts texts_{language_, [] { return QStringList{"en"}; }};
  app::Theme theme_;
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
};

}  // namespace varno::test
