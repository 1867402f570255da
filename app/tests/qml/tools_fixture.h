#pragma once
// The viewer's floating tools, special keys and a session's files for the views' tests, over fake sessions and
// a clock the test moves: the tests reach it as the singleton TestTools of the module VarNoTest.
#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "files/session_files.h"
#include "files/testing/file_fakes.h"
#include "viewer/floating_tools.h"
#include "viewer/keyboard_panel.h"
#include "viewer/viewer_tools.h"

namespace varno::test {

class ToolsFixture : public QObject, public app::RemoteKeyboard {
  Q_OBJECT

 public:
  ToolsFixture() {
    QQmlEngine::setObjectOwnership(&floating_, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&tools_, QQmlEngine::CppOwnership);
  }

  Q_INVOKABLE varno::app::FloatingToolsModel* floating() { return &floating_; }
  Q_INVOKABLE varno::app::ViewerToolList* tools() { return &tools_; }
  Q_INVOKABLE double now() const { return static_cast<double>(floating_.now()); }
  // Moves the clock on and lets the tools' clock tick.
  Q_INVOKABLE void advance(int seconds) {
    now_ += std::chrono::seconds(seconds);
    if (tick_) tick_();
  }
  Q_INVOKABLE void clearPlace() { store_.clear(); }
  Q_INVOKABLE void storePlace(bool on_right, double height) {
    store_.setValue("viewer_circle_side", on_right);
    store_.setValue("viewer_circle_height", height);
  }
  Q_INVOKABLE QVariantList storedPlace() const {
    return {store_.value("viewer_circle_side"), store_.value("viewer_circle_height")};
  }

  // The tools of a view-only tab in full screen with an unanswered offer ("viewOnly"), or of a Windows sharer
  // with control that is one of the user's own devices offering an update ("control").
  Q_INVOKABLE void showTools(const QString& state) {
    app::ToolFacts facts;
    facts.files_open = true;
    if (state == u"viewOnly") {
      facts.full_screen = true;
      facts.offer_waiting = true;
      facts.open_tabs = 2;
    } else {
      facts.control = true;
      facts.sharer_os = QStringLiteral("Windows");
      facts.own_device = true;
      facts.offered_version = QStringLiteral("2.1.0");
    }
    tools_.set(app::viewerTools(facts));
  }

  Q_INVOKABLE QStringList facts() const {
    app::FactsOfSession facts;
    facts.path = api::ConnectionPath::direct;
    facts.picture_width = 1366;
    facts.picture_height = 768;
    facts.frames = 1;
    facts.kilobytes = 12;
    facts.control = true;
    facts.clipboard_open = true;
    return app::sessionFactRows(facts);
  }

  // A session's files over a fake core; its events are handed over below.
  Q_INVOKABLE varno::app::SessionFiles* files() {
    auto link = std::make_unique<app::FakeLink>();
    link_ = link.get();
    device_ = std::make_unique<app::FakeDevice>();
    auto* files = files_.emplace_back(std::make_unique<app::SessionFiles>(std::move(link), *device_)).get();
    QQmlEngine::setObjectOwnership(files, QQmlEngine::CppOwnership);
    files->follow();
    return files;
  }
  Q_INVOKABLE void offer(const QStringList& names, double size) {
    std::vector<api::OfferedFile> offered;
    for (const QString& name : names) offered.push_back({name.toStdString(), static_cast<std::uint64_t>(size)});
    api::FileUpdate update = event(api::FileUpdateKind::offered, ++offer_, true);
    update.files = offered;
    (void)link_->event(update);
  }
  Q_INVOKABLE void noDownloads() { device_->place.reset(); }
  Q_INVOKABLE int accepted() const { return static_cast<int>(link_->accepted.size()); }
  Q_INVOKABLE void progress(bool incoming, double done) {
    api::FileUpdate update = event(api::FileUpdateKind::progress, offer_, incoming);
    update.done = static_cast<std::uint64_t>(done);
    (void)link_->event(update);
  }
  Q_INVOKABLE void received(const QStringList& paths) {
    api::FileUpdate update = event(api::FileUpdateKind::received, offer_, true);
    for (const QString& p : paths) update.saved_paths.push_back(p.toStdString());
    (void)link_->event(update);
  }
  Q_INVOKABLE QStringList revealed() const {
    return device_->revealed.empty() ? QStringList() : device_->revealed.back();
  }
  // An outgoing batch of `count` files that the other side is asked to accept.
  Q_INVOKABLE void sendFiles(varno::app::SessionFiles* files, int count) {
    app::PickedFiles picked;
    for (int i = 0; i < count; ++i) {
      app::PickedLocalFile file;
      file.name = QStringLiteral("report-%1.pdf").arg(i + 1);
      file.size = 250'000;
      picked.push_back(file);
    }
    files->send(picked, [](std::optional<QString>) {});
    if (!link_->sends.empty()) link_->sends.front()(++offer_);
    link_->sends.clear();
  }
  Q_INVOKABLE void declined(int reason) {
    api::FileUpdate update = event(api::FileUpdateKind::declined, offer_, false);
    update.decline_reason = static_cast<api::FileDeclineReason>(reason);
    (void)link_->event(update);
  }

  // A special-keys panel whose keys are recorded.
  Q_INVOKABLE varno::app::KeyboardPanel* keyboard(bool mac, bool ctrl_alt_del) {
    keyboard_ = std::make_unique<app::KeyboardPanel>(*this, mac, ctrl_alt_del, true);
    QQmlEngine::setObjectOwnership(keyboard_.get(), QQmlEngine::CppOwnership);
    sent_.clear();
    return keyboard_.get();
  }
  // The keys the remote got, as "e0+ 2a+ 2a- e0-".
  Q_INVOKABLE QString sent() const { return sent_.join(u' '); }
  void sendKeyboard(std::uint32_t usage, bool down) override {
    sent_ << QString::number(usage & 0xFFFF, 16) + (down ? u'+' : u'-');
  }
  void sendText(const QString&) override {}

 private:
  static api::FileUpdate event(api::FileUpdateKind kind, std::uint32_t offer, bool incoming) {
    api::FileUpdate update;
    update.kind = kind;
    update.offer_id = offer;
    update.incoming = incoming;
    return update;
  }

  QTemporaryDir folder_;
  QSettings store_{folder_.filePath(QStringLiteral("viewer.ini")), QSettings::IniFormat};
  std::chrono::system_clock::time_point now_{std::chrono::seconds(1'700'000'000)};
  std::function<void()> tick_;
  app::FloatingToolsModel floating_{store_, [this] { return now_; }, [this](std::function<void()> fire) {
                                      tick_ = std::move(fire);
                                      return app::qtAlarm([] {});
                                    }};
  app::ViewerToolList tools_;
  app::FakeLink* link_ = nullptr;
  std::unique_ptr<app::FakeDevice> device_;
  std::vector<std::unique_ptr<app::SessionFiles>> files_;
  std::uint32_t offer_ = 0;
  std::unique_ptr<app::KeyboardPanel> keyboard_;
  QStringList sent_;
};

}  // namespace varno::test
