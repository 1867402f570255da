#include "account/entry_history.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

#include "account/account_error_text.h"

namespace varno::app {

qint64 entryMinutes(const QDateTime& at, const QDateTime& endedAt) {
  const qint64 seconds = at.secsTo(endedAt);
  const qint64 minutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
  return std::clamp<qint64>(minutes, 1, 1048576);
}

bool entryBlocked(const QString& outcome) { return outcome != u"entered" && outcome != u"asked"; }

QString entryOutcomeText(const UnattendedEntry& entry) {
  const QString& outcome = entry.outcome;
  if (outcome == u"entered") {
    if (!entry.endedAt) return qtTrId("entryEntered");
    return qtTrId("entryEnteredFor").arg(entryMinutes(entry.at, *entry.endedAt));
  }
  if (outcome == u"wrong_password") return qtTrId("entryWrongPassword");
  if (outcome == u"locked") return qtTrId("entryLocked");
  if (outcome == u"totp_wrong") return qtTrId("entryTotpWrong");
  if (outcome == u"totp_locked") return qtTrId("entryTotpLocked");
  return qtTrId("entryAsked");
}

QString entryDeviceName(const QString& name) { return name.isEmpty() ? qtTrId("entryUnknownDevice") : name; }

QString entryTimeText(const QDateTime& at) {
  // The language in force is the default locale; the format text gives its order of day, month and year.
  const QDateTime local = at.toLocalTime();
  return QLocale().toString(local.date(), qtTrId("entryDateFormat")) + u' ' + local.toString(QStringLiteral("HH:mm"));
}

EntryHistory::EntryHistory(AccountSession& session, MyDevices& devices, QObject* parent)
    : QAbstractListModel(parent), session_(session), devices_(devices), noticeSeen_(devices.noticeTurn()) {
  connect(&devices_, &MyDevices::changed, this, &EntryHistory::followNotices);
  reload();
}

void EntryHistory::followNotices() {
  // A closed notice does not reload; each new one does, once.
  if (!devices_.notice() || devices_.noticeTurn() == noticeSeen_) return;
  noticeSeen_ = devices_.noticeTurn();
  reload();
}

void EntryHistory::reload() {
  session_.unattendedEntries([self = QPointer(this), turn = ++loadTurn_](AccountResult<QList<UnattendedEntry>> listed) {
    if (!self || turn != self->loadTurn_) return;
    self->beginResetModel();
    if (listed) {
      self->entries_ = std::move(*listed);
      self->load_ = self->entries_.isEmpty() ? Load::Empty : Load::Listed;
      self->failure_.clear();
    } else {
      self->entries_.clear();
      self->load_ = Load::Failed;
      self->failure_ = accountErrorCode(listed.error()) ? accountErrorText(listed.error()) : qtTrId("entryHistoryFailed");
    }
    self->endResetModel();
    emit self->changed();
  });
}

int EntryHistory::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

QVariant EntryHistory::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const UnattendedEntry& entry = entries_[index.row()];
  switch (role) {
    case EntryIdRole: return entry.id;
    case FromNameRole: return entry.fromName;
    case ToNameRole: return entry.toName;
    case NamesRole: return entryDeviceName(entry.fromName) + QStringLiteral(" → ") + entryDeviceName(entry.toName);
    case WhenRole: return entryTimeText(entry.at) + QStringLiteral(" · ") + entryOutcomeText(entry);
    case OutcomeRole: return entry.outcome;
    case BlockedRole: return entryBlocked(entry.outcome);
    case NotMeRole: return entry.notMeAt.has_value();
    case IntoThisDeviceRole: return !entry.toDeviceId.isEmpty() && entry.toDeviceId == devices_.thisDeviceId();
  }
  return {};
}

QHash<int, QByteArray> EntryHistory::roleNames() const {
  return {{EntryIdRole, "entryId"}, {FromNameRole, "fromName"},   {ToNameRole, "toName"},
          {NamesRole, "names"},     {WhenRole, "when"},           {OutcomeRole, "outcome"},
          {BlockedRole, "blocked"}, {NotMeRole, "notMe"},         {IntoThisDeviceRole, "intoThisDevice"}};
}

DeleteEntries::DeleteEntries(AccountSession& session, std::optional<QStringList> ids, QObject* parent)
    : QObject(parent), session_(session), ids_(std::move(ids)) {}

void DeleteEntries::setCode(const QString& code) {
  if (code == code_) return;
  code_ = code;
  emit changed();
}

void DeleteEntries::submit() {
  if (!canDelete()) return;
  busy_ = true;
  error_.clear();
  emit changed();
  session_.deleteUnattendedEntries(code_, ids_, [self = QPointer(this)](AccountResult<qint64> deleted) {
    if (!self) return;
    if (deleted) return emit self->deleted();
    self->busy_ = false;
    self->error_ = accountErrorText(deleted.error());
    self->code_.clear();
    emit self->changed();
  });
}

}  // namespace varno::app
