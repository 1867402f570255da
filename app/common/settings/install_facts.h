#pragma once
// What identifies this install to the signalling server: its id, whether it has had an approved session yet, and
// where it came from. The facts are read from the settings store on every use and handed to the core, which puts
// them into every signalling hello.
#include <QSettings>
#include <QString>

#include <functional>

namespace varno::app {

class InstallFacts {
 public:
  // Hands the facts to the core: install id, new-install flag, install source.
  using Send = std::function<void(const QString& id, bool is_new, const QString& source)>;

  // On the first start writes a new id, the new-install flag and the (empty) source; then sends the facts and
  // puts the instance into the process's slot, which it keeps until it is destroyed.
  InstallFacts(QSettings& store, Send send);
  ~InstallFacts();
  InstallFacts(const InstallFacts&) = delete;
  InstallFacts& operator=(const InstallFacts&) = delete;

  [[nodiscard]] QString id() const;
  [[nodiscard]] bool isNew() const;
  [[nodiscard]] QString source() const;

  // After the first approved session the install is no longer new, and the core is told once.
  void approvedSession();

  // 16 secure random bytes as 32 lowercase hexadecimal digits.
  [[nodiscard]] static QString randomId();

 private:
  void send() const;

  QSettings& store_;
  Send send_;
};

// approvedSession() on the loaded install facts; nothing before start-up has loaded them.
void noteApprovedSession();

}  // namespace varno::app
