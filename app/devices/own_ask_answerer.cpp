#include "devices/own_ask_answerer.h"

#include <QPointer>
#include <QtDebug>

#include <vector>

#include "common/services/core_services.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;

// How long the asking device has to send its request once the share for its ask runs.
constexpr std::chrono::milliseconds request_wait = 60s;

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

QString shareFailureText(api::ShareFailure failure) {
  const std::string_view name = api::to_string(failure);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::vector<std::uint8_t> wireKey(const QByteArray& key) { return {key.begin(), key.end()}; }

}  // namespace

struct OwnAskAnswerer::Answer {
  OwnDeviceAsked ask;
  MyDevice device;
  Done done;
  std::shared_ptr<SharingHandle> share{};
  std::unique_ptr<ShareAlarm> timeout{};
  api::PeerInfo requester{};
  // The request came, or the wait for it ended: a late answer of the other is dropped.
  bool settled = false;
  // Its entry was disowned while the answer was under way: nothing it still waits for lets the device in.
  bool disowned = false;
};

OwnAskAnswerer::OwnAskAnswerer(OwnAskServices services, QObject* parent) : QObject(parent), s_(std::move(services)) {}

OwnAskAnswerer::~OwnAskAnswerer() = default;

void OwnAskAnswerer::endEntry(const QString& entryId) {
  // An entry whose unlock or approval is still on its way is stopped before it gets in.
  if (const auto answer = answering_.lock(); answer && answer->share && !answer->disowned &&
                                             answer->share->unlockEntryId() == entryId) {
    ask_note(QStringLiteral("entry disowned before it got in, ending ") + entryId);
    answer->disowned = true;
    return stopThenFinish(answer);
  }
  // One share runs at a time, so the entry's session, if any still runs, is the active one.
  ShareFlow* flow = s_.active.flow();
  if (!flow) return;
  const std::shared_ptr<SharingHandle> share = flow->sharingHandle();
  if (!share || share->unlockEntryId() != entryId) return;
  ask_note(QStringLiteral("entry disowned, ending ") + entryId);
  flow->stop();
}

bool OwnAskAnswerer::free(bool homeAlone) const { return !busy_ && !s_.active.flow() && homeAlone; }

void OwnAskAnswerer::answer(const OwnDeviceAsked& ask, const MyDevice& device, Done done) {
  const std::optional<bool> homeAlone = s_.homeAlone();
  const std::optional<QByteArray> ownKey = s_.account.privateKey();
  const bool isFree = homeAlone && free(*homeAlone);
  ask_note(QStringLiteral("answer ") + ask.ask_id + QStringLiteral(" navigator ") + flag(homeAlone.has_value()) +
           QStringLiteral(" free ") + flag(isFree) + QStringLiteral(" own key ") + flag(ownKey.has_value()) +
           QStringLiteral(" peer key ") + flag(device.deviceKey.has_value()));
  if (!isFree || !ownKey || !device.deviceKey) return done(QStringLiteral("this computer cannot take the ask now"));
  busy_ = true;
  auto answer = std::make_shared<Answer>(Answer{.ask = ask, .device = device, .done = std::move(done)});
  answering_ = answer;
  s_.account.accessToken([self = QPointer(this), answer, ownKey = *ownKey](AccountResult<QString> token) {
    if (!self) return;
    if (!token) return self->failed(answer, failureText(token.error()));
    self->s_.api.startShareForAsk(self->s_.details(), *token, answer->ask.ask_id, wireKey(ownKey),
                                  wireKey(*answer->device.deviceKey),
                                  [self, answer](ShareOutcome<std::shared_ptr<SharingHandle>> share) {
                                    if (self) return self->started(answer, std::move(share));
                                    if (share) (*share)->stop([](ShareOutcome<void>) {});
                                  });
  });
}

void OwnAskAnswerer::started(const std::shared_ptr<Answer>& answer,
                             ShareOutcome<std::shared_ptr<SharingHandle>> share) {
  if (!share) return failed(answer, shareFailureText(share.error()));
  answer->share = std::move(*share);
  // The alarm belongs to the answer, so it holds the answer only weakly.
  answer->timeout = s_.clock.alarm([self = QPointer(this), weak = std::weak_ptr(answer)] {
    const auto answer = weak.lock();
    if (!self || !answer || answer->settled) return;
    answer->settled = true;
    self->failed(answer, QStringLiteral("the request did not come in time"));
  });
  answer->timeout->start(request_wait, false);
  answer->share->waitForRequest([self = QPointer(this), answer](ShareOutcome<api::PeerInfo> request) {
    if (!self || answer->settled) return;
    answer->settled = true;
    answer->timeout->stop();
    if (!request) return self->failed(answer, shareFailureText(request.error()));
    self->requested(answer, std::move(*request));
  });
}

void OwnAskAnswerer::requested(const std::shared_ptr<Answer>& answer, api::PeerInfo requester) {
  answer->requester = std::move(requester);
  const bool unlock = answer->share->wantsUnlock();
  // Whatever opened while the request was on its way counts: the person at this computer is busy with it.
  if (!s_.homeAlone().value_or(false) || s_.active.flow() || (s_.remotesOpen() && !unlock)) return refuse(answer);
  ask_note(QStringLiteral("request arrived, unlock ") + flag(unlock));
  if (!unlock) return decideHere(answer);
  s_.account.accessToken([self = QPointer(this), answer](AccountResult<QString> token) {
    if (!self) return;
    if (!token) return self->failed(answer, failureText(token.error()));
    answer->share->checkUnlock(answer->device.deviceId, *token,
                               [self, answer](ShareOutcome<api::UnlockOutcome> outcome) {
                                 if (!self || answer->disowned) return;
                                 if (!outcome) return self->failed(answer, shareFailureText(outcome.error()));
                                 self->unlockChecked(answer, *outcome);
                               });
  });
}

void OwnAskAnswerer::unlockChecked(const std::shared_ptr<Answer>& answer, api::UnlockOutcome outcome) {
  const std::optional<QString> entryId = answer->share->unlockEntryId();
  switch (outcome) {
    case api::UnlockOutcome::right: return enterWithoutApproval(answer);
    case api::UnlockOutcome::wrong:
      report(entryId, QStringLiteral("wrong_password"));
      return stopThenFinish(answer);
    case api::UnlockOutcome::locked:
      report(entryId, QStringLiteral("locked"));
      return stopThenFinish(answer);
    case api::UnlockOutcome::noTicket:
    case api::UnlockOutcome::off: return decideHere(answer);
  }
}

void OwnAskAnswerer::decideHere(const std::shared_ptr<Answer>& answer) {
  // Viewing other devices, this computer cannot also be decided about; only an entry without approval gets in.
  if (s_.remotesOpen()) return refuse(answer);
  // Control is always possible on this platform, so "Can control" is preselected.
  begin(ShareFlow::forRequest(s_.api, s_.clock, s_.verifyingKey, true, answer->share, answer->requester));
  finish(answer, std::nullopt);
}

void OwnAskAnswerer::enterWithoutApproval(const std::shared_ptr<Answer>& answer) {
  // Control is always possible on this platform; the clipboard follows the user's choice for such entries.
  const bool control = true;
  const bool clipboard = control && s_.clipboardOnEntry();
  answer->share->approve(control, clipboard,
                         [self = QPointer(this), answer, control, clipboard](ShareOutcome<api::ConnectionPath> approved) {
                           if (!self || answer->disowned) return;
                           if (!approved) return self->failed(answer, shareFailureText(approved.error()));
                           if (!self->s_.homeAlone()) return self->stopThenFinish(answer);
                           auto flow = ShareFlow::approved(self->s_.api, self->s_.clock, clipboard, control,
                                                           answer->share, answer->requester, *approved);
                           const std::optional<QString> entryId = answer->share->unlockEntryId();
                           self->report(entryId, QStringLiteral("entered"));
                           ShareFlow* running = flow.get();
                           auto ended = std::make_shared<QMetaObject::Connection>();
                           *ended = connect(running, &ShareFlow::changed, self, [self, running, ended, entryId] {
                             if (running->stage() != ShareFlow::Stage::Ended) return;
                             disconnect(*ended);
                             self->report(entryId, QStringLiteral("ended"));
                           });
                           self->begin(std::move(flow));
                           self->finish(answer, std::nullopt);
                         });
}

void OwnAskAnswerer::refuse(const std::shared_ptr<Answer>& answer) {
  answer->share->reject([self = QPointer(this), answer](ShareOutcome<void> rejected) {
    if (!self) return;
    if (!rejected) return self->failed(answer, shareFailureText(rejected.error()));
    self->stopThenFinish(answer);
  });
}

void OwnAskAnswerer::failed(const std::shared_ptr<Answer>& answer, const QString& failure) {
  qWarning().noquote() << "answering an ask from " + answer->device.deviceId + " failed: " + failure;
  ask_note(QStringLiteral("answering failed ") + failure);
  // Without a share the watch declines the ask; with one, stopping it tells the asking device.
  if (!answer->share) return finish(answer, failure);
  stopThenFinish(answer);
}

void OwnAskAnswerer::stopThenFinish(const std::shared_ptr<Answer>& answer) {
  auto share = answer->share;
  share->stop([self = QPointer(this), answer, share](ShareOutcome<void> stopped) {
    std::optional<QString> reason;
    if (!stopped) reason = shareFailureText(stopped.error());
    if (self) return self->finish(answer, std::move(reason));
    if (answer->done) std::exchange(answer->done, nullptr)(std::move(reason));
  });
}

void OwnAskAnswerer::finish(const std::shared_ptr<Answer>& answer, std::optional<QString> declineReason) {
  busy_ = false;
  // The share's own waits may still hold the answer; the answer lets go of the share.
  answer->share.reset();
  if (answer->done) std::exchange(answer->done, nullptr)(std::move(declineReason));
}

void OwnAskAnswerer::begin(std::unique_ptr<ShareFlow> flow) {
  ShareFlow& began = *flow;
  s_.active.begin(std::move(flow));
  s_.followUpdates(began);
}

void OwnAskAnswerer::report(const std::optional<QString>& entryId, const QString& outcome) {
  if (!entryId) return;
  s_.account.report(*entryId, outcome, [entryId = *entryId, outcome](AccountResult<void> reported) {
    if (!reported)
      qWarning().noquote() << "reporting entry " + entryId + " as " + outcome + " failed: " +
                                  failureText(reported.error());
  });
}

}  // namespace varno::app
