#include "settings/install_facts.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

#include "settings/settings_keys.h"

namespace varno::app {
namespace {

InstallFacts* loaded = nullptr;

}  // namespace

InstallFacts::InstallFacts(QSettings& store, Send send) : store_(store), send_(std::move(send)) {
  if (id().isEmpty()) {
    store_.setValue(keys::install_id, randomId());
    store_.setValue(keys::install_new, true);
    store_.setValue(keys::install_source, QString());
    store_.sync();
  }
  this->send();
  loaded = this;
}

InstallFacts::~InstallFacts() {
  if (loaded == this) loaded = nullptr;
}

QString InstallFacts::id() const { return store_.value(keys::install_id).toString(); }
bool InstallFacts::isNew() const { return store_.value(keys::install_new, false).toBool(); }
QString InstallFacts::source() const { return store_.value(keys::install_source).toString(); }

void InstallFacts::approvedSession() {
  if (!isNew()) return;
  store_.setValue(keys::install_new, false);
  store_.sync();
  send();
}

QString InstallFacts::randomId() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toHex());
}

void InstallFacts::send() const {
  if (send_) send_(id(), isNew(), source());
}

void noteApprovedSession() {
  if (loaded) loaded->approvedSession();
}

}  // namespace varno::app
