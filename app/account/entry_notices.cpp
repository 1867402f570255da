#include "account/entry_notices.h"

#include <QPointer>

#include "account/account_error_text.h"

namespace varno::app {

NoticeWords entryNoticeTexts(const EntryNotice& notice) {
  const QString from = entryDeviceName(notice.fromName);
  const QString to = entryDeviceName(notice.toName);
  switch (notice.kind) {
    case OwnNotice::entered: return {qtTrId("noticeEnteredHeading"), qtTrId("noticeEnteredBody").arg(from, to)};
    case OwnNotice::locked: return {qtTrId("noticeLockedHeading"), qtTrId("noticeLockedBody").arg(from, to)};
    case OwnNotice::totpLocked:
      return {qtTrId("noticeTotpLockedHeading"), qtTrId("noticeTotpLockedBody").arg(from, to)};
    case OwnNotice::notMe: return {qtTrId("noticeNotMeHeading"), qtTrId("noticeNotMeBody").arg(from, to)};
  }
  return {};
}

EntryNotices::EntryNotices(AccountSession& session, MyDevices& devices, ShowNotice showNotice, QString supportEmail,
                           QObject* parent)
    : QObject(parent),
      session_(session),
      devices_(devices),
      showNotice_(std::move(showNotice)),
      supportEmail_(std::move(supportEmail)),
      announced_(devices.noticeTurn()) {
  connect(&devices_, &MyDevices::changed, this, &EntryNotices::announce);
  connect(&devices_, &MyDevices::changed, this, &EntryNotices::changed);
}

void EntryNotices::announce() {
  if (!devices_.notice() || devices_.noticeTurn() == announced_) return;
  announced_ = devices_.noticeTurn();
  const NoticeWords words = entryNoticeTexts(*devices_.notice());
  if (showNotice_) showNotice_(words.heading, words.body);
}

QString EntryNotices::heading() const { return shown() ? entryNoticeTexts(*devices_.notice()).heading : QString(); }
QString EntryNotices::body() const { return shown() ? entryNoticeTexts(*devices_.notice()).body : QString(); }

QString EntryNotices::notMeQuestion(const QString& fromName, const QString& toName) const {
  return qtTrId("notMeQuestion").arg(entryDeviceName(fromName), entryDeviceName(toName));
}

void EntryNotices::disown(const QString& entryId, bool intoThisDevice) {
  devices_.disown(entryId, intoThisDevice, [self = QPointer(this), entryId](AccountResult<void> disowned) {
    if (!self) return;
    if (!disowned) return emit self->said(accountErrorText(disowned.error()));
    emit self->disowned(entryId, qtTrId("notMeDone").arg(self->supportEmail_));
  });
}

EntryHistory* EntryNotices::history(QObject* owner) { return new EntryHistory(session_, devices_, owner); }

DeleteEntries* EntryNotices::deleting(QObject* owner, const QStringList& ids, bool all) {
  return new DeleteEntries(session_, all ? std::nullopt : std::optional<QStringList>(ids), owner);
}

}  // namespace varno::app
