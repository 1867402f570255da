#pragma once
// Update offers for the banner: a feed that names one version, read by an install updated through the browser.
#include <QObject>
#include <QQmlEngine>

#include <memory>
#include <vector>

#include "update/update_system.h"
#include "update/update_web.h"
#include "update/updates.h"

namespace varno::test {

class UpdateFixture : public QObject {
  Q_OBJECT

 public:
  // The offer of a feed that names `version` to an install of 1.4.0.
  Q_INVOKABLE varno::app::Updates* offering(const QString& version) {
    auto& made = made_.emplace_back(std::make_unique<Made>(version));
    made->updates.start();
    QQmlEngine::setObjectOwnership(&made->updates, QQmlEngine::CppOwnership);
    return &made->updates;
  }

 private:
  class ByBrowser final : public app::UpdateSystem {
   public:
    app::UpdateWay way() override { return app::UpdateWay::downloadPage; }
    void runInstaller(const QString&, const app::UpdateOffer&, bool,
                      std::move_only_function<void(std::optional<app::UpdateFailure>)> done) override {
      done(app::UpdateFailure::notStarted);
    }
    void installsFromAfar(std::move_only_function<void(bool)> done) override { done(false); }
    void openDownloadPage() override {}
  };

  class OneVersion final : public app::UpdateWeb {
   public:
    explicit OneVersion(QString version)
        : UpdateWeb(QStringLiteral("https://varno.example/updates.json")), version_(std::move(version)) {}
    void readFeed(std::move_only_function<void(app::FeedRead)> done) override {
      const nlohmann::json entry = {{"version", version_.toStdString()}, {"url", "https://varno.example/setup"},
                                    {"bytes", 3u}, {"sha256", "ab"}, {"ed25519", "cd"}};
      done({.answered = true, .feed = nlohmann::json{{"files", {{"windows", entry}}}, {"stores", nlohmann::json::object()}}});
    }

   private:
    QString version_;
  };

  struct Made {
    explicit Made(const QString& version) : web(version) {}
    ByBrowser system;
    OneVersion web;
    app::Updates updates{QStringLiteral("1.4.0"), system, web, app::qtAlarm};
  };

  std::vector<std::unique_ptr<Made>> made_;
};

}  // namespace varno::test
