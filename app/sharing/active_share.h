#pragma once
// The one share flow that runs, for the screens that show it: set when a flow begins, let go when it ends.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "sharing/share_flow.h"

namespace varno::app {

class ActiveShare : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(varno::app::ShareFlow* flow READ flow NOTIFY flowChanged)

 public:
  using QObject::QObject;
  ~ActiveShare() override;

  // Makes `flow` the running one. The flow is kept until the next one begins, so that a screen still showing
  // its end can read it.
  void begin(std::unique_ptr<ShareFlow> flow);
  [[nodiscard]] ShareFlow* flow() const { return running_; }

 signals:
  void flowChanged();

 private:
  std::unique_ptr<ShareFlow> kept_;
  ShareFlow* running_ = nullptr;
};

}  // namespace varno::app
