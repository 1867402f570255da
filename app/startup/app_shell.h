#pragma once
// The UI's long-lived objects, made once in a fixed order and kept for the life of the process, and the state of
// the start-up that the root view shows: starting, ready, or failed with its reason.
#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>

#include "links/incoming_links.h"
#include "settings/appearance_setting.h"
#include "settings/install_facts.h"
#include "settings/language_setting.h"
#include "shell/channels.h"
#include "shell/endpoints.h"
#include "texts/app_texts.h"
#include "texts/native_texts.h"
#include "theme/theme.h"
#include "video/texture_registrar.h"

namespace varno::app {

class AppShell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the main program")
  Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY stageChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stageChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stageChanged)
  Q_PROPERTY(QString version READ version NOTIFY stageChanged)
  Q_PROPERTY(varno::app::LanguageSetting* language READ language CONSTANT)
  Q_PROPERTY(varno::app::AppearanceSetting* appearance READ appearance CONSTANT)
  Q_PROPERTY(varno::app::AppTexts* texts READ texts CONSTANT)
  Q_PROPERTY(varno::app::Theme* theme READ theme CONSTANT)
  Q_PROPERTY(varno::app::IncomingLinks* links READ links NOTIFY stageChanged)
  Q_PROPERTY(varno::app::TextureRegistrar* textures READ textures CONSTANT)

 public:
  enum class Stage { starting, ready, failed };
  Q_ENUM(Stage)

  // The settings store and the registrar belong to the caller and outlive the shell. The language, the look and
  // the texts are in force from here on, so that even a failed start-up speaks the user's language.
  AppShell(QSettings& store, Channels channels, TextureRegistrar& textures, Endpoints endpoints,
           QObject* parent = nullptr);
  ~AppShell() override;

  // The rest of the start-up, in its fixed order: the core library (loaded, checked and started), the install
  // facts, the look echoed to the window, the app's version, the incoming links. Ends ready, or failed with the
  // reason when the core cannot be used. `core_library` empty: the usual place.
  void start(std::filesystem::path core_library = {});

  [[nodiscard]] Stage stage() const { return stage_; }
  [[nodiscard]] bool ready() const { return stage_ == Stage::ready; }
  [[nodiscard]] bool failed() const { return stage_ == Stage::failed; }
  [[nodiscard]] QString failure() const { return failure_; }
  [[nodiscard]] QString version() const { return version_; }
  [[nodiscard]] LanguageSetting* language() { return &language_; }
  [[nodiscard]] AppearanceSetting* appearance() { return &appearance_; }
  [[nodiscard]] AppTexts* texts() { return &texts_; }
  [[nodiscard]] Theme* theme() { return &theme_; }
  [[nodiscard]] IncomingLinks* links() { return links_.get(); }
  [[nodiscard]] TextureRegistrar* textures() { return &textures_; }

 signals:
  void stageChanged();

 private:
  void core_started();
  void fail(const QString& reason);
  void show_appearance_in_window();

  QSettings& store_;
  Channels channels_;
  TextureRegistrar& textures_;
  Endpoints endpoints_;
  LanguageSetting language_;
  AppearanceSetting appearance_;
  AppTexts texts_;
  Theme theme_;
  NativeTexts native_texts_;
  std::unique_ptr<InstallFacts> install_facts_;
  std::unique_ptr<IncomingLinks> links_;
  Stage stage_ = Stage::starting;
  QString failure_;
  QString version_;
};

}  // namespace varno::app
