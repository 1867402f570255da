#pragma once
// The core's side of updating played by the test, and a feed naming one installer.
#include <QFile>

#include "update/testing/update_test_server.h"
#include "update/update_system.h"

namespace varno::test {

using namespace app;

class FakeUpdateSystem : public UpdateSystem {
 public:
  UpdateWay way() override { return chosen; }
  void runInstaller(const QString& path, const UpdateOffer&, bool quietly,
                    std::move_only_function<void(std::optional<UpdateFailure>)> done) override {
    QFile file(path);
    handed = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    handed_path = path;
    quiet = quietly;
    done(outcome);
  }
  void installsFromAfar(std::move_only_function<void(bool)> done) override { done(from_afar); }
  void openDownloadPage() override { ++pages_opened; }

  UpdateWay chosen = UpdateWay::windowsInstaller;
  std::optional<UpdateFailure> outcome;
  bool from_afar = true;
  QByteArray handed;
  QString handed_path;
  bool quiet = false;
  int pages_opened = 0;
};

inline QByteArray feed(const QString& version, const QString& url, const QByteArray& bytes, const char* entry = "windows_setup") {
  return QStringLiteral(R"({"files":{"%1":{"version":"%2","url":"%3","bytes":%4,"sha256":"ab","ed25519":"cd"}},)"
                        R"("stores":{}})")
      .arg(QLatin1String(entry), version, url, QString::fromLatin1(bytes))
      .toUtf8();
}

}  // namespace varno::test
