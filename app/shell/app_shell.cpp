#include "shell/app_shell.h"

#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>

#include "api_client.h"
#include "account/account_endpoint.h"
#include "calllayer/core_lib.h"
#include "common/services/core_services.h"
#include "sharing/core_outcome.h"
#include "shell/qt_post_hook.h"
#include "wire/debug_log.h"

namespace varno::app {

AppShell::AppShell(QSettings& store, Channels channels, TextureRegistrar& textures, Endpoints endpoints,
                   QObject* parent)
    : QObject(parent),
      store_(store),
      channels_(channels),
      textures_(textures),
      endpoints_(std::move(endpoints)),
      language_(store_),
      appearance_(store_),
      texts_(language_, [] { return QLocale::system().uiLanguages(); }),
      theme_(appearance_, &Theme::palette_is_dark),
      native_texts_(texts_, channels_.texts),
      account_api_(account_endpoint_.address),
      sign_in_device_(store_),
      account_(account_api_, sign_in_device_),
      account_screens_(account_, [this](std::function<void(PhotoResult)> done) {
        if (!channels_.files) return done(std::optional<QByteArray>());
        pick_photo(*channels_.files, core_pictures(), std::move(done));
      }) {}

AppShell::~AppShell() = default;

void AppShell::start(std::filesystem::path core_library) {
  CoreLib::get().init({.library = std::move(core_library),
                       .post = qt_post_hook(),
                       .signalling_url = endpoints_.signalling.toStdString()},
                      [self = QPointer(this)](std::expected<void, std::string> started) {
                        if (!self) return;
                        if (!started)
                          return self->fail(Failure::CoreUnusable, QString::fromStdString(started.error()));
                        self->core_started();
                      });
}

void AppShell::core_started() {
  account_.load([self = QPointer(this)] {
    if (self) self->account_loaded();
  });
}

void AppShell::account_loaded() {
  install_facts_ = std::make_unique<InstallFacts>(
      store_, [this](const QString& id, bool is_new, const QString& source) {
        if (auto sent = setInstallFacts(id.toStdString(), is_new, source.toStdString()); !sent)
          fail(Failure::StartUpStep, QString::fromStdString(sent.error().text));
      });
  if (failed()) return;
  show_appearance_in_window();
  connect(&appearance_, &AppearanceSetting::changed, this, &AppShell::show_appearance_in_window);
  auto version = appVersion();
  if (!version) return fail(Failure::StartUpStep, QString::fromStdString(version.error().text));
  version_ = QString::fromStdString(*version);
  links_ = std::make_unique<IncomingLinks>(channels_.links, endpoints_.web_site + QStringLiteral("/j/"));
  links_->start();
  const QString& verifying_key = account_endpoint_.verifyingKey;
  sharing_bar_ = std::make_unique<SharingBar>(channels_.window);
  device_files_ = std::make_unique<NativeDeviceFiles>(channels_.files);
  quick_share_ =
      std::make_unique<CoreQuickShareApi>(store_, *sharing_bar_, share_clock_, verifying_key, *device_files_);
  home_ = std::make_unique<HomeModel>(*quick_share_, share_clock_, verifying_key);
  viewer_services_ = std::make_unique<ViewerServices>(textures_, channels_.frame, channels_.window,
                                                      static_cast<int>(valueOr(wheelLinesPerNotch(), 3u)));
  remotes_ = std::make_unique<Remotes>(channels_.window, qtAlarm, &store_);
  viewer_services_->setFloatingTools(&floating_tools_);
  remotes_->setDeviceFiles(device_files_.get());
  join_starter_ = std::make_unique<CoreJoinStarter>(*quick_share_);
  snapshots_ = std::make_unique<FileSnapshotStore>(
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/snapshots"));
  snapshots_->load();
  my_devices_ = std::make_unique<MyDevices>(
      account_,
      [this](const QString& token, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) {
        quick_share_->watchOwnDevices(token, std::move(done));
      },
      [this] { return quick_share_->suggestedName(NameRole::sharing).trimmed(); }, *snapshots_,
      [this](std::chrono::milliseconds delay, std::move_only_function<void()> then) {
        QTimer::singleShot(delay, this, [then = std::make_shared<std::move_only_function<void()>>(std::move(then))] {
          (*then)();
        });
      });
  // Own devices' pictures from the open remotes become their last snapshots, as small JPEGs the core makes.
  remotes_->setSnapshotKeeper([devices = QPointer<MyDevices>(my_devices_.get())](const QString& device_id,
                                                                                const api::PictureCopy& copy) {
    snapshot(copy.rgba, copy.width, copy.height, [devices, device_id](std::optional<QByteArray> jpeg) {
      if (devices && jpeg) devices->keepSnapshot(device_id, std::move(*jpeg));
    });
  });
  remotes_->setSnapshotLookup(
      [devices = my_devices_.get()](const QString& id) { return devices->snapshotAddressOf(id); });
  identity_ = std::make_unique<SelfDetails>(account_, *my_devices_, *quick_share_);
  asker_ = std::make_unique<RemoteAsker>(*join_starter_, *identity_, share_clock_, links_->joinPrefix(),
                                         [this](RemoteRequest::Entry entry) {
                                           noteApprovedSession();
                                           remotes_->add(std::move(entry));
                                         });
  vnc_ = std::make_unique<VncScreens>(store_, vnc_api_);
  // A VNC session that connected opens as a tab among the open remotes.
  connect(vnc_.get(), &VncScreens::opened, remotes_.get(), &Remotes::addVnc);
  update_system_ = std::make_unique<CoreUpdateSystem>(endpoints_.web_site + QStringLiteral("/#download"));
  update_web_ = std::make_unique<UpdateWeb>(endpoints_.web_site + QStringLiteral("/updates.json"),
                                            updateAuthoritiesFromEnvironment());
  updates_ = std::make_unique<Updates>(version_, *update_system_, *update_web_, qtAlarm);
  updates_->start();
  asker_->setAccount(&account_);
  home_->setSelf(*identity_, account_);
  asker_->setShownDevices([devices = my_devices_.get()] { return devices->devices().value_or(QList<MyDevice>()); });
  asker_->setRemotes(remotes_.get());
  asker_->setSecretAsk(&secret_ask_);
  link_taker_ = std::make_unique<LinkTaker>(*links_, *asker_);
  device_cards_ = std::make_unique<DeviceCards>(*my_devices_);
  entry_notices_ = std::make_unique<EntryNotices>(
      account_, *my_devices_,
      [notice = QPointer<NoticeChannel>(channels_.notice)](const QString& title, const QString& text) {
        if (notice) notice->show(title, text);
      },
      endpoints_.support_email);
  ask_account_ = std::make_unique<SessionAskAccount>(account_);
  ask_answerer_ = std::make_unique<OwnAskAnswerer>(OwnAskServices{
      .api = *quick_share_,
      .clock = share_clock_,
      .active = *home_->activeShare(),
      .account = *ask_account_,
      .homeAlone = [this] { return navigation_.homeAlone(); },
      .remotesOpen = [this] { return remotes_->count() > 0; },
      .details = [this] {
        return SelfDetails(account_, *my_devices_, *quick_share_)
            .details({}, quick_share_->suggestedName(NameRole::sharing).trimmed());
      },
      .clipboardOnEntry = [this] { return unattended_clipboard_.shared(); },
      .followUpdates = [this](ShareFlow& flow) { RemoteUpdate::follow(flow, *updates_); },
      .verifyingKey = verifying_key});
  my_devices_->setOnAsk([this](const OwnDeviceAsked& ask, const MyDevice& device, OwnAskAnswerer::Done done) {
    ask_answerer_->answer(ask, device, std::move(done));
  });
  my_devices_->setOnEntryDisowned([this](const QString& entryId) { ask_answerer_->endEntry(entryId); });
  my_devices_->start();
  unattended_ = std::make_unique<Unattended>(account_, unattended_core_);
  unattended_->start([self = QPointer(this)] {
    if (self) self->unattended_started();
  });
}

void AppShell::unattended_started() {
  // "Not me" about an entry into this computer turns entering without approval off here.
  my_devices_->setOnNotice([this](const EntryNotice& notice) {
    if (notice.kind == OwnNotice::notMe && notice.toThisDevice) unattended_->turnedOffElsewhere([] {});
  });
  stage_ = Stage::Ready;
  emit stageChanged();
  lock_after_automatic_sign_in();
}

void AppShell::lock_after_automatic_sign_in() {
  // The core decides whether to lock; the wait lets the desktop settle after an automatic sign-in first.
  QTimer::singleShot(std::chrono::seconds(12), this, [] {
    lockAfterAutomaticSignInOnWindows([](Outcome<api::WindowsLockOutcome, NoFailure> outcome) {
      if (outcome) wire::debug_log("after sign-in: " + std::string(to_string(*outcome)));
    });
  });
}

SnapshotImages* AppShell::makeSnapshotImages() {
  return new SnapshotImages([shell = QPointer(this)](const QString& id) -> std::optional<QByteArray> {
    const MyDevices* devices = shell ? shell->my_devices_.get() : nullptr;
    return devices ? devices->snapshotOf(id) : std::nullopt;
  });
}

QString AppShell::failureTextId() const {
  switch (failure_) {
    case Failure::None: return {};
    case Failure::CoreUnusable: return QStringLiteral("startFailureCoreUnusable");
    case Failure::StartUpStep: return QStringLiteral("startFailureStartUpStep");
  }
  return {};
}

void AppShell::fail(Failure failure, const QString& detail) {
  failure_ = failure;
  failure_detail_ = detail;
  stage_ = Stage::Failed;
  emit stageChanged();
}

void AppShell::show_appearance_in_window() {
  if (channels_.window) channels_.window->setAppearance(appearance_.name());
}

}  // namespace varno::app
