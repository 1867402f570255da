#pragma once
// Share flows for the views' tests, over fake shares and a clock the test moves: the tests reach it as the
// singleton TestSharing of the module VarNoTest.
#include <QClipboard>
#include <QGuiApplication>
#include <QObject>
#include <QQmlEngine>

#include "sharing/share_flow.h"
#include "sharing_fakes.h"

namespace varno::test {

class ShareFixture : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // A flow waiting with `code` on a share that expires `expires_in` milliseconds from now (never when negative).
  Q_INVOKABLE varno::app::ShareFlow* waitingFlow(int expires_in, const QString& code) {
    auto* flow = flows_.emplace_back(std::make_unique<app::ShareFlow>(api_, clock_, QString())).get();
    QQmlEngine::setObjectOwnership(flow, QQmlEngine::CppOwnership);
    flow->start(QStringLiteral("Somchai"));
    const auto expiry = expires_in < 0 ? std::nullopt
                                       : std::optional(clock_.now() + std::chrono::milliseconds(expires_in));
    share_ = api_.answerStart(expiry);
    if (auto done = std::move(share_->code)) done(code);
    return flow;
  }

  // A waiting flow that a requester of this name, device name and operating system asks to join.
  Q_INVOKABLE varno::app::ShareFlow* askedFlow(const QString& name, const QString& device, const QString& os) {
    app::ShareFlow* flow = waitingFlow(600000, QStringLiteral("123456789012"));
    api::PeerInfo requester = peer(name.toStdString(), device.toStdString());
    requester.os = os.toStdString();
    std::move(share_->request)(requester);
    return flow;
  }

  // The approval of the last share arrives over a direct path, and its first picture with it.
  Q_INVOKABLE void answerApproval() {
    std::move(share_->approval)(api::ConnectionPath::direct);
    std::move(share_->first_frame)({});
  }

  // A request from `name` reaches the last flow's share.
  Q_INVOKABLE void ask(const QString& name) {
    if (auto done = std::move(share_->request)) done(peer(name.toStdString(), "Nok's phone"));
  }

  Q_INVOKABLE void advance(int milliseconds) { clock_.advance(std::chrono::milliseconds(milliseconds)); }
  Q_INVOKABLE QString link() const { return share_ ? share_->link_text : QString(); }
  Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
  Q_INVOKABLE void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

 private:
  FakeQuickShareApi api_;
  FakeClock clock_;
  std::shared_ptr<FakeSharing> share_;
  // Before the fakes they run on, the flows go.
  std::vector<std::unique_ptr<app::ShareFlow>> flows_;
};

}  // namespace varno::test
