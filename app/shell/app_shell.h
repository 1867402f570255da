#pragma once
// The UI's long-lived objects, made once in a fixed order and kept for the life of the process, and the state of
// the start-up that the root view shows: starting, ready, or failed with its reason.
#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>

#include "account/account_endpoint.h"
#include "account/account_screens.h"
#include "account/account_session.h"
#include "account/http_account_api.h"
#include "account/self_details.h"
#include "account/system_sign_in_device.h"
#include "common/services/code_licences.h"
#include "common/settings/appearance_setting.h"
#include "common/settings/install_facts.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/texts/native_texts.h"
#include "common/theme/theme.h"
#include "account/entry_notices.h"
#include "devices/device_cards.h"
#include "devices/my_devices.h"
#include "devices/own_ask_answerer.h"
#include "devices/session_ask_account.h"
#include "devices/snapshot_images.h"
#include "devices/snapshots.h"
#include "files/device_files.h"
#include "home/core_join_starter.h"
#include "home/home_model.h"
#include "home/link_taker.h"
#include "home/remote_asker.h"
#include "home/incoming_links.h"
#include "sharing/core_quick_share_api.h"
#include "sharing/share_clock.h"
#include "sharing/sharing_bar.h"
#include "shell/channels.h"
#include "shell/endpoints.h"
#include "shell/home_navigation.h"
#include "unattended/clipboard_on_entry.h"
#include "unattended/unattended.h"
#include "unattended/unattended_secret_ask.h"
#include "viewer/remotes.h"
#include "viewer/texture_registrar.h"
#include "viewer/viewer_services.h"
#include "update/remote_update.h"
#include "update/updates.h"
#include "vnc/vnc_screens.h"

namespace varno::app {

class AppShell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the main program")
  Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY stageChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stageChanged)
  Q_PROPERTY(Failure failure READ failure NOTIFY stageChanged)
  Q_PROPERTY(QString failureTextId READ failureTextId NOTIFY stageChanged)
  Q_PROPERTY(QString failureDetail READ failureDetail NOTIFY stageChanged)
  Q_PROPERTY(QString version READ version NOTIFY stageChanged)
  Q_PROPERTY(varno::app::LanguageSetting* language READ language CONSTANT)
  Q_PROPERTY(varno::app::AppearanceSetting* appearance READ appearance CONSTANT)
  Q_PROPERTY(varno::app::AppTexts* texts READ texts CONSTANT)
  Q_PROPERTY(varno::app::Theme* theme READ theme CONSTANT)
  Q_PROPERTY(varno::app::IncomingLinks* links READ links NOTIFY stageChanged)
  Q_PROPERTY(varno::app::TextureRegistrar* textures READ textures CONSTANT)
  Q_PROPERTY(varno::app::HomeModel* home READ home NOTIFY stageChanged)
  Q_PROPERTY(varno::app::AccountSession* account READ account CONSTANT)
  Q_PROPERTY(varno::app::Remotes* remotes READ remotes NOTIFY stageChanged)
  Q_PROPERTY(varno::app::RemoteAsker* asker READ asker NOTIFY stageChanged)
  Q_PROPERTY(varno::app::LinkTaker* linkTaker READ linkTaker NOTIFY stageChanged)
  Q_PROPERTY(varno::app::UnattendedSecretAsk* secretAsk READ secretAsk CONSTANT)
  Q_PROPERTY(varno::app::ViewerServices* viewerServices READ viewerServices NOTIFY stageChanged)
  Q_PROPERTY(varno::app::VncScreens* vnc READ vnc NOTIFY stageChanged)
  Q_PROPERTY(varno::app::Updates* updates READ updates NOTIFY stageChanged)
  Q_PROPERTY(varno::app::AccountScreens* accountScreens READ accountScreens CONSTANT)
  Q_PROPERTY(varno::app::DeviceCards* myDevices READ myDevices NOTIFY stageChanged)
  Q_PROPERTY(varno::app::Unattended* unattended READ unattended NOTIFY stageChanged)
  Q_PROPERTY(varno::app::EntryNotices* entryNotices READ entryNotices NOTIFY stageChanged)
  Q_PROPERTY(varno::app::ClipboardOnEntry* unattendedClipboard READ unattendedClipboard CONSTANT)
  Q_PROPERTY(varno::app::HomeNavigation* navigation READ navigation CONSTANT)
  // The licences list: the included code and its notices, in one entry.
  Q_PROPERTY(QStringList licencePackages READ licencePackages CONSTANT)
  Q_PROPERTY(QString licenceText READ licenceText CONSTANT)
  // Where a user turns when someone may have their authenticator app.
  Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)

 public:
  enum class Stage { Starting, Ready, Failed };
  Q_ENUM(Stage)
  // Why the start-up failed: the core could not be loaded, checked or started; or it refused a start-up step.
  enum class Failure { None, CoreUnusable, StartUpStep };
  Q_ENUM(Failure)

  // The settings store and the registrar belong to the caller and outlive the shell. The language, the look and
  // the texts are in force from here on, so that even a failed start-up speaks the user's language.
  AppShell(QSettings& store, Channels channels, TextureRegistrar& textures, Endpoints endpoints,
           QObject* parent = nullptr);
  ~AppShell() override;

  // The rest of the start-up, in its fixed order: the core library (loaded, checked and started with the
  // signalling server's address), the account session's stored sign-in (awaited, so that the first page already
  // knows whether the user is signed in), the install facts, the look echoed to the window, the app's version, the
  // incoming links, the quick-share facade and the home page's model. Ends ready, or failed with the reason when the core cannot be used. `core_library` empty: the
  // usual place.
  void start(std::filesystem::path core_library = {});

  // The user asked to end the program (the failure page's way out); the main program ends it.
  Q_INVOKABLE void quit() { emit quitRequested(); }

  [[nodiscard]] Stage stage() const { return stage_; }
  [[nodiscard]] bool ready() const { return stage_ == Stage::Ready; }
  [[nodiscard]] bool failed() const { return stage_ == Stage::Failed; }
  [[nodiscard]] Failure failure() const { return failure_; }
  // The id of the translated sentence that says what failed; empty while nothing has.
  [[nodiscard]] QString failureTextId() const;
  // What the core or the call layer said, in English, for the detail line.
  [[nodiscard]] QString failureDetail() const { return failure_detail_; }
  [[nodiscard]] QString version() const { return version_; }
  [[nodiscard]] LanguageSetting* language() { return &language_; }
  [[nodiscard]] AppearanceSetting* appearance() { return &appearance_; }
  [[nodiscard]] AppTexts* texts() { return &texts_; }
  [[nodiscard]] Theme* theme() { return &theme_; }
  [[nodiscard]] IncomingLinks* links() { return links_.get(); }
  [[nodiscard]] TextureRegistrar* textures() { return &textures_; }
  [[nodiscard]] HomeModel* home() { return home_.get(); }
  // Made with the shell, over the account service the environment names; signed out until the start-up has read
  // the stored sign-in.
  [[nodiscard]] AccountSession* account() { return &account_; }
  [[nodiscard]] Remotes* remotes() { return remotes_.get(); }
  [[nodiscard]] RemoteAsker* asker() { return asker_.get(); }
  [[nodiscard]] LinkTaker* linkTaker() { return link_taker_.get(); }
  [[nodiscard]] UnattendedSecretAsk* secretAsk() { return &secret_ask_; }
  [[nodiscard]] ViewerServices* viewerServices() { return viewer_services_.get(); }
  [[nodiscard]] VncScreens* vnc() { return vnc_.get(); }
  [[nodiscard]] Updates* updates() { return updates_.get(); }
  [[nodiscard]] AccountScreens* accountScreens() { return &account_screens_; }
  // The account's devices as the list shows them; the model behind it follows the session from the start-up on.
  [[nodiscard]] DeviceCards* myDevices() { return device_cards_.get(); }
  [[nodiscard]] MyDevices* myDevicesModel() { return my_devices_.get(); }
  // The own devices' last pictures for a view's engine, which takes the provider over. The window makes its engine
  // long before the own devices exist (they come once the core is ready and the sign-in is read), so a picture is
  // looked up in the own devices of the moment a view asks for it.
  [[nodiscard]] SnapshotImages* makeSnapshotImages();
  [[nodiscard]] Unattended* unattended() { return unattended_.get(); }
  [[nodiscard]] EntryNotices* entryNotices() { return entry_notices_.get(); }
  [[nodiscard]] ClipboardOnEntry* unattendedClipboard() { return &unattended_clipboard_; }
  [[nodiscard]] HomeNavigation* navigation() { return &navigation_; }
  [[nodiscard]] QStringList licencePackages() const { return licences_.packages; }
  [[nodiscard]] QString licenceText() const { return licences_.text; }
  [[nodiscard]] QString supportAddress() const { return endpoints_.support_email; }

 signals:
  void stageChanged();
  void quitRequested();

 private:
  void core_started();
  void account_loaded();
  // Asks the core, once the start-up is over, to lock the session again when the computer signed in by itself.
  void lock_after_automatic_sign_in();
  void unattended_started();
  void fail(Failure failure, const QString& detail);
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
  AccountEndpoint account_endpoint_ = account_endpoint_from_environment();
  HttpAccountApi account_api_;
  SystemSignInDevice sign_in_device_;
  AccountSession account_;
  AccountScreens account_screens_;
  std::unique_ptr<InstallFacts> install_facts_;
  std::unique_ptr<IncomingLinks> links_;
  SystemShareClock share_clock_;
  std::unique_ptr<SharingBar> sharing_bar_;
  // Before the shares and the open remotes, whose sessions' files reach the user's files through it.
  std::unique_ptr<NativeDeviceFiles> device_files_;
  std::unique_ptr<CoreQuickShareApi> quick_share_;
  std::unique_ptr<HomeModel> home_;
  std::unique_ptr<ViewerServices> viewer_services_;
  FloatingToolsModel floating_tools_{store_, [] { return std::chrono::system_clock::now(); }, qtAlarm};
  std::unique_ptr<Remotes> remotes_;
  std::unique_ptr<CoreJoinStarter> join_starter_;
  std::unique_ptr<SelfDetails> identity_;
  std::unique_ptr<RemoteAsker> asker_;
  std::unique_ptr<LinkTaker> link_taker_;
  UnattendedSecretAsk secret_ask_;
  CoreVncApi vnc_api_;
  std::unique_ptr<VncScreens> vnc_;
  std::unique_ptr<CoreUpdateSystem> update_system_;
  std::unique_ptr<UpdateWeb> update_web_;
  std::unique_ptr<Updates> updates_;
  std::unique_ptr<FileSnapshotStore> snapshots_;
  std::unique_ptr<MyDevices> my_devices_;
  std::unique_ptr<DeviceCards> device_cards_;
  std::unique_ptr<EntryNotices> entry_notices_;
  std::unique_ptr<SessionAskAccount> ask_account_;
  std::unique_ptr<OwnAskAnswerer> ask_answerer_;
  HomeNavigation navigation_;
  SystemUnattendedCore unattended_core_{endpoints_.web_site};
  std::unique_ptr<Unattended> unattended_;
  ClipboardOnEntry unattended_clipboard_{store_};
  LicenceEntry licences_ = code_licences();
  Stage stage_ = Stage::Starting;
  Failure failure_ = Failure::None;
  QString failure_detail_;
  QString version_;
};

}  // namespace varno::app
