#pragma once
// What the home page starts and shows: the share of this screen (one at a time) and the name it suggests.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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

 public:
  // Everything given outlives the model.
  HomeModel(QuickShareApi& api, ShareClock& clock, QString verifying_key, QObject* parent = nullptr);

  // Starts sharing under the trimmed name; nothing while a share runs or when the name is blank.
  Q_INVOKABLE bool startShare(const QString& name);

  [[nodiscard]] ActiveShare* activeShare() { return &active_; }
  // The remembered sharing name, else this computer's name; a share started under another name remembers that.
  [[nodiscard]] QString suggestedName() const { return suggested_name_; }
  // The operating system the other side is told about.
  [[nodiscard]] QString deviceOs() const;

 signals:
  void suggestedNameChanged();

 private:
  QuickShareApi& api_;
  ShareClock& clock_;
  QString verifying_key_;
  QString suggested_name_;
  ActiveShare active_;
};

}  // namespace varno::app
