#include "home/home_model.h"

namespace varno::app {

HomeModel::HomeModel(QuickShareApi& api, ShareClock& clock, QString verifying_key, QObject* parent)
    : QObject(parent),
      api_(api),
      clock_(clock),
      verifying_key_(std::move(verifying_key)),
      suggested_name_(api_.suggestedName(NameRole::sharing)) {}

void HomeModel::setSelf(AskerIdentity& self, AccountSession& session) {
  self_ = &self;
  connect(&session, &AccountSession::changed, this, &HomeModel::selfChanged);
  emit selfChanged();
}

bool HomeModel::startShare(const QString& name) {
  const QString trimmed = name.trimmed();
  const bool from_account = nameFromAccount();
  if (active_.flow() || (trimmed.isEmpty() && !from_account)) return false;
  auto flow = std::make_unique<ShareFlow>(api_, clock_, verifying_key_, self_);
  ShareFlow* started = flow.get();
  active_.begin(std::move(flow));
  started->start(trimmed);
  if (!from_account && suggested_name_ != trimmed) {
    suggested_name_ = trimmed;
    emit suggestedNameChanged();
  }
  return true;
}

QString HomeModel::deviceOs() const { return QString::fromStdString(api_.thisDevice(QString()).os); }

}  // namespace varno::app
