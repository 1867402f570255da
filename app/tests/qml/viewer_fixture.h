#pragma once
// Viewer sessions and requests for the views' tests, over fake joins whose calls the tests read: the tests reach
// it as the singleton TestViewer of the module VarNoTest.
#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/testing/file_fakes.h"
#include "shell/channels.h"
#include "viewer/testing/fake_joining_handle.h"
#include "viewer/remote_request.h"
#include "viewer/texture_registrar.h"
#include "window_fakes.h"
#include "viewer/viewer_services.h"
#include "viewer/viewer_session.h"

namespace varno::test {

class ViewerFixture : public QObject {
  Q_OBJECT

 public:
  // The screens' floating tools keep their place in a settings file of the test's own, on a still clock.
  ViewerFixture() { services_.setFloatingTools(&floating_); }

  // The sharer's name and device name on the joins made from now on.
  Q_INVOKABLE void setSharer(const QString& name, const QString& device) {
    sharer_name_ = name.toStdString();
    sharer_device_ = device.toStdString();
  }

  // A session on a fresh fake join; its statistics change only through `setPicture`.
  Q_INVOKABLE varno::app::ViewerSession* session(bool control, const QString& sharer_os = QStringLiteral("Windows")) {
    joining_ = join();
    joining_->sharer_info.os = sharer_os.toStdString();
    auto* session = sessions_
                        .emplace_back(std::make_unique<app::ViewerSession>(joining_, control, false, nullptr,
                                                                           [](std::function<void()>) {
                                                                             return std::make_unique<StillAlarm>();
                                                                           }))
                        .get();
    QQmlEngine::setObjectOwnership(session, QQmlEngine::CppOwnership);
    return session;
  }

  // A session like `session` whose file transfer is open, over the user's fake files.
  Q_INVOKABLE varno::app::ViewerSession* sessionWithFiles(bool control) {
    app::ViewerSession* made = session(control);
    joining_->file_link = [this] {
      auto link = std::make_unique<app::FakeLink>();
      link_ = link.get();
      return link;
    };
    made->tools()->followFiles(device_);
    return made;
  }

  // The sharer offers one file on the session made last with files; false when nothing waits for an offer.
  Q_INVOKABLE bool offerFile(const QString& name) {
    return link_ && link_->event(api::FileUpdate{.kind = api::FileUpdateKind::offered, .offer_id = 1, .incoming = true,
                                                 .files = {{.name = name.toStdString(), .size = 1024}}});
  }

  // Files come over the window (true) or leave it (false), as the main program tells.
  Q_INVOKABLE void dragFiles(bool over) {
    if (device_.dragging) device_.dragging(over);
  }
  // Whether a session takes files dropped on the window.
  Q_INVOKABLE bool takesDrops() const { return static_cast<bool>(device_.dropped); }

  // Services of a main program that shows no picture; its window channel only notes the client sizes asked.
  Q_INVOKABLE varno::app::ViewerServices* services() {
    QQmlEngine::setObjectOwnership(&services_, QQmlEngine::CppOwnership);
    return &services_;
  }

  // The statistics the last session reads next, read at once.
  Q_INVOKABLE void setPicture(int width, int height, bool screen_hidden = false) {
    joining_->stats.picture_width = static_cast<std::uint32_t>(width);
    joining_->stats.picture_height = static_cast<std::uint32_t>(height);
    joining_->stats.screen_hidden = screen_hidden;
    sessions_.back()->readStats();
  }

  // The client sizes asked of the window since the last look, as "width×height".
  Q_INVOKABLE QStringList sizesAsked() { return std::exchange(window_.sizes, {}); }

  // The calls the last join got since the last look.
  Q_INVOKABLE QStringList calls() { return joining_->take(); }

  // A request on a fresh fake join, not sent yet.
  Q_INVOKABLE varno::app::RemoteRequest* request() {
    joining_ = join();
    auto* request = requests_
                        .emplace_back(std::make_unique<app::RemoteRequest>(
                            joining_, [](auto done) { done(api::PeerInfo{.typed_name = "Noy"}); }, std::nullopt,
                            std::nullopt, [](app::RemoteRequest::Entry) {}))
                        .get();
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    return request;
  }

  // Answers the last request: "control", "view", "broken", or a refusal ("declined", "cancelled").
  Q_INVOKABLE void answer(const QString& how) {
    auto done = std::move(*joining_->request);
    joining_->request.reset();
    if (how == "control" || how == "view") return done(how == "control");
    if (how == "broken") return done(std::unexpected(app::JoinFailure(app::BrokenCall{"the core went away"})));
    done(std::unexpected(app::JoinFailure(how == "declined" ? api::ShareFailure::declined
                                                            : api::ShareFailure::cancelled)));
  }

 private:
  class StillAlarm final : public app::RepeatingAlarm {
   public:
    void run(std::chrono::milliseconds) override { on_ = true; }
    void stop() override { on_ = false; }
    [[nodiscard]] bool active() const override { return on_; }

   private:
    bool on_ = false;
  };

  // A fresh fake join of the sharer set last.
  [[nodiscard]] std::shared_ptr<app::FakeJoiningHandle> join() const {
    auto joining = std::make_shared<app::FakeJoiningHandle>();
    joining->sharer_info.typed_name = sharer_name_;
    joining->sharer_info.device_name = sharer_device_;
    return joining;
  }

  QTemporaryDir folder_;
  QSettings store_{folder_.filePath(QStringLiteral("viewer.ini")), QSettings::IniFormat};
  app::FloatingToolsModel floating_{store_, [] { return std::chrono::system_clock::time_point(); },
                                    [](std::function<void()>) { return std::make_unique<StillAlarm>(); }};
  app::TextureRegistrar textures_;
  app::FakeDevice device_;
  // The file link of the session made last with files; the session owns it.
  app::FakeLink* link_ = nullptr;
  RecordingWindow window_;
  app::ViewerServices services_{textures_, nullptr, &window_, 3};
  // As a fake join names its sharer.
  std::string sharer_name_ = "Ann";
  std::string sharer_device_ = "desk";
  std::shared_ptr<app::FakeJoiningHandle> joining_;
  std::vector<std::unique_ptr<app::ViewerSession>> sessions_;
  std::vector<std::unique_ptr<app::RemoteRequest>> requests_;
};

}  // namespace varno::test
