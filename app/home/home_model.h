#pragma once
// What the home page starts and shows: the share of this screen (one at a time) and the name it suggests.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "account/account_session.h"
#include "account/asker_identity.h"
#include "sharing/active_share.h"
#include "sharing/quick_share_api.h"
#include "sharing/share_clock.h"

namespace varno::app {

class HomeModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(varno::app::ActiveShare* activeShare READ activeShare CONSTANT)
  Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY suggestedNameChanged)
  Q_PROPERTY(QString deviceOs READ deviceOs CONSTANT)
  // The account names this side: a share starts under the account's name, with no name to type.
  Q_PROPERTY(bool nameFromAccount READ nameFromAccount NOTIFY selfChanged)

 public:
  // Everything given outlives the model.
  HomeModel(QuickShareApi& api, ShareClock& clock, QString verifying_key, QObject* parent = nullptr);

  // Starts sharing under the trimmed name, or the account's when it names this side; nothing while a share runs
  // or when there is no name.
  Q_INVOKABLE bool startShare(const QString& name);

  // This side's account identity over the session, which tells when it may have changed; both outlive the model.
  void setSelf(AskerIdentity& self, AccountSession& session);

  [[nodiscard]] ActiveShare* activeShare() { return &active_; }
  // The remembered sharing name, else this computer's name; a share started under another name remembers that.
  [[nodiscard]] QString suggestedName() const { return suggested_name_; }
  // The operating system the other side is told about.
  [[nodiscard]] QString deviceOs() const;
  [[nodiscard]] bool nameFromAccount() const { return self_ && self_->fromAccount(); }

 signals:
  void suggestedNameChanged();
  void selfChanged();

 private:
  QuickShareApi& api_;
  ShareClock& clock_;
  QString verifying_key_;
  QString suggested_name_;
  AskerIdentity* self_ = nullptr;
  ActiveShare active_;
};

}  // namespace varno::app
