#include "sharing/share_flow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "account/asker_identity.h"
#include "account/profile_look.h"
#include "common/settings/install_facts.h"
#include "common/texts/language_news.h"
#include "sharing/share_format.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;

// The page redraws this long after the code's expiry, so that the moment has surely passed when it looks.
constexpr auto expiry_grace = 50ms;

ShareFlow::Path path_of(api::ConnectionPath path) {
  switch (path) {
    case api::ConnectionPath::direct: return ShareFlow::Path::Direct;
    case api::ConnectionPath::wssRelay: return ShareFlow::Path::ServerFallback;
    case api::ConnectionPath::quicRelay:
    case api::ConnectionPath::unknown: return ShareFlow::Path::Server;
  }
  return ShareFlow::Path::Server;
}

qint64 milliseconds(std::chrono::system_clock::duration span) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

}  // namespace

ShareFlow::ShareFlow(QuickShareApi& api, ShareClock& clock, QString verifying_key, AskerIdentity* self,
                     QObject* parent)
    : QObject(parent), api_(api), clock_(clock), verifying_key_(std::move(verifying_key)), self_(self) {
  expiry_alarm_ = clock_.alarm([this] { emit timeChanged(); });
  tick_alarm_ = clock_.alarm([this] { emit timeChanged(); });
  // The tray speaks of a share in the background in the language in force.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, [this] {
    if (stage_ == Stage::Sharing && sharing_since_ && !stopping_ && handle_) handle_->setTrayText(tray_text());
  });
}

ShareFlow::~ShareFlow() = default;

std::unique_ptr<ShareFlow> ShareFlow::forRequest(QuickShareApi& api, ShareClock& clock, QString verifying_key,
                                                 bool control, std::shared_ptr<SharingHandle> handle,
                                                 api::PeerInfo requester) {
  auto flow = std::make_unique<ShareFlow>(api, clock, std::move(verifying_key));
  flow->waits_again_ = false;
  flow->set_handle(std::move(handle));
  flow->enter_deciding(std::move(requester), control);
  return flow;
}

std::unique_ptr<ShareFlow> ShareFlow::approved(QuickShareApi& api, ShareClock& clock, bool clipboard, bool control,
                                               std::shared_ptr<SharingHandle> handle, api::PeerInfo requester,
                                               api::ConnectionPath path) {
  auto flow = std::make_unique<ShareFlow>(api, clock, QString());
  flow->waits_again_ = false;
  flow->set_handle(std::move(handle));
  flow->requester_ = std::move(requester);
  flow->control_ = control;
  flow->clipboard_ = control && clipboard;
  flow->path_ = path_of(path);
  flow->begin_session();
  return flow;
}

void ShareFlow::start(const QString& name) {
  from_account_ = self_ && self_->fromAccount();
  name_ = from_account_ ? self_->seenAs() : name;
  stage_ = Stage::Starting;
  code_.reset();
  code_failed_ = false;
  const int generation = ++generation_;
  notify();
  // A sharer never sends a staff badge.
  if (!from_account_) api_.rememberName(NameRole::sharing, name);
  const api::PeerInfo me = from_account_ ? self_->details(QString(), QString()) : api_.thisDevice(name);
  api_.startShare(me, [self = QPointer(this), generation](
                                             ShareOutcome<std::shared_ptr<SharingHandle>> started) mutable {
    if (self) return self->started(generation, std::move(started));
    // Nobody wants this share any more.
    if (started) (*started)->stop([](ShareOutcome<void>) {});
  });
}

void ShareFlow::started(int generation, ShareOutcome<std::shared_ptr<SharingHandle>> started) {
  if (!started) {
    if (generation == generation_) end(ShareNotice::failed(started.error()));
    return;
  }
  if (generation != generation_) {
    // Overtaken by a newer start, a renewal or a stop: this share is never shown.
    (*started)->stop([](ShareOutcome<void>) {});
    return;
  }
  set_handle(std::move(*started));
  go_waiting();
  ask_for_code(generation);
}

void ShareFlow::set_handle(std::shared_ptr<SharingHandle> handle) {
  handle_ = std::move(handle);
  handle_->onClipboardChanged([self = QPointer(this), handle = std::weak_ptr(handle_)](bool open) {
    if (!self || self->handle_ != handle.lock() || self->clipboard_open_ == open) return;
    self->clipboard_open_ = open;
    emit self->changed();
  });
  handle_->onStopRequest([self = QPointer(this)] {
    if (self && self->stage_ == Stage::Sharing && !self->stopping_) self->stop();
  });
}

void ShareFlow::go_waiting() {
  stage_ = Stage::Waiting;
  requester_.reset();
  staff_name_.reset();
  busy_ = false;
  notify();
  const int generation = generation_;
  handle_->waitForRequest([self = QPointer(this), generation](ShareOutcome<api::PeerInfo> request) {
    if (!self || generation != self->generation_ || self->stage_ == Stage::Ended) return;
    if (request) return self->enter_deciding(std::move(*request), false);
    if (!self->stopping_) self->end(ShareNotice::failed(request.error()));
  });
}

void ShareFlow::ask_for_code(int generation) {
  handle_->requestCode([self = QPointer(this), generation](ShareOutcome<QString> code) {
    if (!self || generation != self->generation_ || self->stage_ == Stage::Ended) return;
    if (code) {
      // Another code than the one on screen: a request has used that one.
      if (self->code_ && *self->code_ != *code) self->used_code_replaced_ = true;
      self->code_ = *code;
      self->notify();
      return;
    }
    // The share goes on: the QR code and the link still work.
    self->code_failed_ = true;
    self->notify();
    self->emit_notice(ShareNotice::failed(code.error()));
  });
}

void ShareFlow::requestCodeAgain() {
  if (!handle_ || !code_failed_) return;
  code_failed_ = false;
  notify();
  ask_for_code(generation_);
}

void ShareFlow::renew(const QString& name) {
  if (stage_ != Stage::Starting && stage_ != Stage::Waiting) return;
  used_code_replaced_ = false;
  const QString next_name = name.isEmpty() ? name_ : name;
  auto old = std::move(handle_);
  ++generation_;
  notify();
  if (!old) return start(next_name);
  // A failed stop leaves the old share beyond reach; the user asked for a new one, so it is started anyway.
  old->stop([self = QPointer(this), next_name](ShareOutcome<void>) {
    if (self && self->stage_ != Stage::Ended) self->start(next_name);
  });
}

void ShareFlow::enter_deciding(api::PeerInfo requester, bool control) {
  stage_ = Stage::Deciding;
  requester_ = std::move(requester);
  staff_name_ = verifying_key_.isEmpty() ? std::nullopt : handle_->requesterStaffName(verifying_key_);
  control_ = control;
  clipboard_ = false;
  busy_ = false;
  const int generation = ++generation_;
  notify();
  handle_->waitUntilWithdrawn([self = QPointer(this), generation](ShareOutcome<bool> withdrawn) {
    if (!self || generation != self->generation_ || self->busy_ || self->stage_ == Stage::Ended) return;
    if (!withdrawn) return self->end(ShareNotice::failed(withdrawn.error()));
    if (!*withdrawn) return;
    self->emit_notice(ShareNotice::requestWithdrawn());
    self->after_withdrawal();
  });
}

// A withdrawn request used up nothing of the share but a code it came by: the share waits again with its link, which
// the sharer may have sent, and the code is asked for again. The core answers with the code on screen while it
// still works, and with a new one once the request has used it.
void ShareFlow::after_withdrawal() {
  if (!waits_again_) return end();
  ++generation_;
  go_waiting();
  if (!code_failed_) ask_for_code(generation_);
}

void ShareFlow::after_request() {
  if (!waits_again_) return end();
  // The user's no voids the link or code that the request came by, and an approval that did not go through has
  // used the share up: a new share brings a code and a link that work.
  stage_ = Stage::Starting;
  requester_.reset();
  staff_name_.reset();
  busy_ = false;
  renew();
  used_code_replaced_ = true;
  notify();
}

void ShareFlow::setControl(bool on) {
  if (stage_ != Stage::Deciding || control_ == on) return;
  control_ = on;
  notify();
}

void ShareFlow::setClipboard(bool on) {
  if (stage_ != Stage::Deciding || clipboard_ == on) return;
  clipboard_ = on;
  notify();
}

void ShareFlow::approve() {
  if (stage_ != Stage::Deciding || busy_ || !handle_) return;
  busy_ = true;
  notify();
  handle_->approve(control_, control_ && clipboard_, [self = QPointer(this)](ShareOutcome<api::ConnectionPath> path) {
    if (!self || self->stage_ == Stage::Ended) return;
    if (path) {
      self->path_ = path_of(*path);
      noteApprovedSession();
      return self->begin_session();
    }
    if (path.error() == api::ShareFailure::cancelled) return self->after_request();
    const auto failure = path.error();
    self->handle_->stop([self, failure](ShareOutcome<void>) {
      if (self) self->end(ShareNotice::failed(failure));
    });
  });
}

void ShareFlow::reject() {
  if (stage_ != Stage::Deciding || busy_ || !handle_) return;
  busy_ = true;
  notify();
  handle_->reject([self = QPointer(this)](ShareOutcome<void> rejected) {
    if (!self) return;
    if (!rejected) self->emit_notice(ShareNotice::failed(rejected.error()));
    if (self->stage_ == Stage::Ended || self->stopping_) return;
    self->after_request();
  });
}

void ShareFlow::begin_session() {
  stage_ = Stage::Sharing;
  busy_ = false;
  ++generation_;
  clipboard_possible_ = handle_->clipboardPossible();
  clipboard_open_ = handle_->clipboardOpen();
  admin_windows_reachable_ = handle_->adminWindowsReachable();
  admin_service_refuses_ = handle_->adminServiceRefuses();
  add_on_warning_ = !admin_windows_reachable_ && hasAdminWindows(QString::fromStdString(api_.thisDevice({}).os));
  if (SessionFiles* files = handle_->files()) {
    files_told_ = connect(files, &SessionFiles::told, this,
                          [this](const QString& text) { emit_notice(ShareNotice::ready(text)); });
  }
  notify();
  // The session: the first picture, the window to the tray, the wait for the end; the share is stopped last in
  // every case, and the flow hears how it went. The waits hold the share only weakly: a share nobody holds any
  // more is ended by the core when its last reference goes.
  std::weak_ptr<SharingHandle> weak = handle_;
  handle_->waitForFirstFrame([self = QPointer(this), weak](ShareOutcome<void> first) {
    const auto handle = weak.lock();
    if (!handle) return;
    if (!first || !self || self->stage_ != Stage::Sharing) {
      handle->stop([self, first](ShareOutcome<void>) {
        if (self) self->session_over(first);
      });
      return;
    }
    self->sharing_since_ = self->clock_.now();
    self->notify();
    handle->moveToBackground(self->tray_text());
    handle->waitUntilEnded([self, weak](ShareOutcome<void> ended) {
      const auto handle = weak.lock();
      if (!handle) return;
      handle->stop([self, ended](ShareOutcome<void>) {
        if (self) self->session_over(ended);
      });
    });
  });
}

void ShareFlow::session_over(ShareOutcome<void> outcome) {
  if (stage_ == Stage::Ended) return;
  // A session that ends on its own always means that the viewer left.
  end(ShareNotice::failed(outcome ? api::ShareFailure::peerLeft : outcome.error()));
}

void ShareFlow::stop() {
  if (stage_ == Stage::Ended || stopping_) return;
  stopping_ = true;
  ++generation_;
  notify();
  if (!handle_) return end();
  // The flow ends however the stop went: a share the core could not stop is no reason to stay in stopping.
  handle_->stop([self = QPointer(this)](ShareOutcome<void>) {
    if (self) self->end();
  });
}

void ShareFlow::shareClipboard(bool on) {
  if (stage_ != Stage::Sharing || !handle_) return;
  handle_->setClipboard(on, [self = QPointer(this)](ShareOutcome<bool> open) {
    if (self && !open) self->emit_notice(ShareNotice::failed(open.error()));
  });
}

bool ShareFlow::copyCode() {
  if (!canCopyCode()) return false;
  QGuiApplication::clipboard()->setText(*code_);
  return true;
}

bool ShareFlow::copyLink() {
  if (!canCopyLink()) return false;
  // False: no share sheet took the link, it is on the clipboard.
  return !handle_->sendLink();
}

void ShareFlow::end(std::optional<ShareNotice> notice) {
  if (stage_ == Stage::Ended) return;
  if (notice && !stopping_) emit_notice(*notice);
  stage_ = Stage::Ended;
  ++generation_;
  disconnect(files_told_);
  // Every end stops the share, once more when it was stopped already.
  if (handle_) handle_->stop([](ShareOutcome<void>) {});
  notify();
}

SessionFiles* ShareFlow::files() const {
  return stage_ == Stage::Sharing && handle_ ? handle_->files() : nullptr;
}

void ShareFlow::emit_notice(ShareNotice notice) {
  QMetaObject::invokeMethod(this, [this, notice] { emit noticed(notice); }, Qt::QueuedConnection);
}

void ShareFlow::notify() {
  follow_time();
  emit changed();
  emit timeChanged();
}

void ShareFlow::follow_time() {
  expiry_alarm_->stop();
  const auto expiry = handle_ ? handle_->expiryTime() : std::nullopt;
  const WallTime now = clock_.now();
  if (stage_ == Stage::Waiting && expiry && *expiry >= now)
    expiry_alarm_->start(std::chrono::duration_cast<std::chrono::milliseconds>(*expiry - now) + expiry_grace, false);
  const bool ticking = (stage_ == Stage::Waiting && expiry) || (stage_ == Stage::Sharing && sharing_since_);
  if (!ticking) {
    tick_alarm_->stop();
  } else if (!tick_alarm_->active()) {
    tick_alarm_->start(std::chrono::seconds(1), true);
  }
}

QString ShareFlow::link() const { return handle_ ? handle_->link() : QString(); }

bool ShareFlow::hasExpiry() const { return handle_ && handle_->expiryTime(); }

bool ShareFlow::expired() const {
  const auto expiry = handle_ ? handle_->expiryTime() : std::nullopt;
  return expiry && clock_.now() >= *expiry;
}

double ShareFlow::timeLeft() const {
  const auto expiry = handle_ ? handle_->expiryTime() : std::nullopt;
  if (!expiry) return 0;
  return static_cast<double>(std::max<qint64>(0, milliseconds(*expiry - clock_.now())));
}

double ShareFlow::sharingTime() const {
  if (!sharing_since_) return 0;
  return static_cast<double>(std::max<qint64>(0, milliseconds(clock_.now() - *sharing_since_)));
}

QString ShareFlow::requesterTypedName() const {
  return requester_ ? oneLine(QString::fromStdString(requester_->typed_name)) : QString();
}

QString ShareFlow::tray_text() const {
  const QString typed_name = requesterTypedName();
  return control_ ? qtTrId("requesterControlling").arg(typed_name) : qtTrId("requesterViewing").arg(typed_name);
}

QString ShareFlow::badgeName() const { return staff_name_.value_or(requesterTypedName()); }

QString ShareFlow::requesterPhoto() const { return requester_ ? round_photo_url(requester_->photo) : QString(); }

QString ShareFlow::requesterName() const {
  if (!requester_) return {};
  QStringList parts;
  for (const QString& part : {badgeName(), oneLine(QString::fromStdString(requester_->device_name))})
    if (!part.trimmed().isEmpty()) parts << part.trimmed();
  return parts.join(QStringLiteral(" · "));
}

QString ShareFlow::requesterOs() const {
  return requester_ ? oneLine(QString::fromStdString(requester_->os)) : QString();
}

QString ShareFlow::requesterAppVersion() const {
  return requester_ ? oneLine(QString::fromStdString(requester_->app_version)) : QString();
}

}  // namespace varno::app
