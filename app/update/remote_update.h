#pragma once
// Updating this computer from afar: on a share of one of the user's own devices that runs with control, the
// viewer is told which newer version this computer could install (or "" for none), and an order for exactly that
// version downloads the installer, ends the session and starts the installer quietly. Failures go to the debug
// log only; nobody at this computer is told.
#include <QObject>
#include <QPointer>

#include <memory>

#include "sharing/share_flow.h"
#include "update/updates.h"

namespace varno::app {

class RemoteUpdate : public QObject {
  Q_OBJECT

 public:
  // Follows `flow` until it ends; the follower belongs to the flow and guards against either going away.
  static void follow(ShareFlow& flow, Updates& updates);

 private:
  RemoteUpdate(ShareFlow& flow, Updates& updates);

  void flowChanged();
  void offer();
  void takeOrders();
  void ordered(const QString& version);
  void stop();
  [[nodiscard]] bool withControl() const;

  QPointer<ShareFlow> flow_;
  QPointer<Updates> updates_;
  std::shared_ptr<SharingHandle> sharing_;
  bool stopped_ = false;
  bool preparing_ = false;
};

}  // namespace varno::app
