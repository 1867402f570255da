#include "common/settings/install_facts.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"

namespace varno::app {
namespace {

InstallFacts* loaded = nullptr;

}  // namespace

InstallFacts::InstallFacts(QSettings& store, Send send) : store_(store), send_(std::move(send)) {
  if (id().isEmpty()) {
    write_setting(store_, keys::install_id, randomId());
    write_setting(store_, keys::install_new, true);
    write_setting(store_, keys::install_source, QString());
  }
  this->send();
  loaded = this;
}

InstallFacts::~InstallFacts() {
  if (loaded == this) loaded = nullptr;
}

QString InstallFacts::id() const { return read_setting(store_, keys::install_id).toString(); }
bool InstallFacts::isNew() const { return read_setting(store_, keys::install_new, false).toBool(); }
QString InstallFacts::source() const { return read_setting(store_, keys::install_source).toString(); }

void InstallFacts::approvedSession() {
  if (!isNew()) return;
  write_setting(store_, keys::install_new, false);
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
