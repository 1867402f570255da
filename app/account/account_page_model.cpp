#include "account/account_page_model.h"

#include <QPointer>

#include "account/account_error_text.h"
#include "account/profile_look.h"

namespace varno::app {

void WaysInModel::show(const QList<SignInMethod>& methods) {
  beginResetModel();
  methods_ = methods;
  endResetModel();
}

int WaysInModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(methods_.size()); }

QVariant WaysInModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= methods_.size()) return {};
  const SignInMethod& method = methods_[index.row()];
  if (role == TitleRole) return sign_in_method_name(method.method);
  if (role == LabelRole) return method.label;
  return {};
}

QHash<int, QByteArray> WaysInModel::roleNames() const { return {{TitleRole, "title"}, {LabelRole, "label"}}; }

AccountPageModel::AccountPageModel(AccountSession& session, PickPhoto pickPhoto, QObject* parent)
    : QObject(parent), session_(session), pickPhoto_(std::move(pickPhoto)) {
  connect(&session_, &AccountSession::changed, this, &AccountPageModel::followSession);
  reload();
}

const AccountInfo* AccountPageModel::shown() const {
  if (session_.info()) return &*session_.info();
  return loaded_ ? &*loaded_ : nullptr;
}

QString AccountPageModel::shownName() const { return shown() ? shown_name(*shown()) : QString(); }
QString AccountPageModel::displayName() const { return shown() ? shown()->displayName : QString(); }
bool AccountPageModel::staff() const { return shown() && shown()->isStaff; }
bool AccountPageModel::showPhoto() const { return shown() && shown()->showPhoto; }

void AccountPageModel::followSession() {
  if (const AccountInfo* info = shown()) waysIn_.show(info->identities);
  emit changed();
}

void AccountPageModel::reload() {
  load_ = Load::Loading;
  loadFailure_.clear();
  emit changed();
  session_.loadInfo([self = QPointer(this), turn = ++loadTurn_](AccountResult<AccountInfo> info) {
    if (!self || turn != self->loadTurn_) return;
    if (info) {
      self->loaded_ = std::move(*info);
      self->load_ = Load::Loaded;
    } else {
      self->load_ = Load::Failed;
      self->loadFailure_ = accountErrorCode(info.error()) ? accountErrorText(info.error()) : qtTrId("accountLoadFailed");
    }
    self->followSession();
  });
}

void AccountPageModel::change(AccountResult<void> outcome) {
  if (!outcome) emit said(accountErrorText(outcome.error()));
}

void AccountPageModel::setDisplayName(const QString& name) {
  session_.setDisplayName(name, [self = QPointer(this)](AccountResult<void> outcome) {
    if (self) self->change(std::move(outcome));
  });
}

void AccountPageModel::pickPhoto() {
  pickPhoto_([self = QPointer(this)](PhotoResult photo) {
    if (!self) return;
    if (!photo) return emit self->said(qtTrId("notAPicture"));
    if (!*photo) return;
    self->session_.setPhoto(**photo, [self](AccountResult<void> outcome) {
      if (self) self->change(std::move(outcome));
    });
  });
}

void AccountPageModel::removePhoto() {
  session_.setPhoto(std::nullopt, [self = QPointer(this)](AccountResult<void> outcome) {
    if (self) self->change(std::move(outcome));
  });
}

void AccountPageModel::setShowPhoto(bool show) {
  session_.setShowPhoto(show, [self = QPointer(this)](AccountResult<void> outcome) {
    if (!self) return;
    self->change(std::move(outcome));
    // The switch shows the stored value again, also when the change failed.
    emit self->changed();
  });
}

void AccountPageModel::signOut() {
  if (busy_) return;
  busy_ = true;
  emit changed();
  session_.signOut([self = QPointer(this)] {
    if (self) emit self->left();
  });
}

void AccountPageModel::deleteAccount() {
  if (busy_) return;
  busy_ = true;
  emit changed();
  session_.deleteAccount([self = QPointer(this)](AccountResult<void> deleted) {
    if (!self) return;
    if (deleted) return emit self->left();
    self->busy_ = false;
    emit self->changed();
    emit self->said(accountErrorText(deleted.error()));
    if (const auto code = accountErrorCode(deleted.error()); code && AccountError{*code}.signedOut()) emit self->left();
  });
}

}  // namespace varno::app
