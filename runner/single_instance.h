#pragma once
// One running program per user and display. The first start holds a lock file in the user's runtime folder for
// its whole life and listens on a local socket beside it; a later start finds the lock taken, hands its join link
// and a bring-to-front request to the first over the socket, and exits. Without a private runtime folder every
// start runs on its own.
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "instance_records.h"

namespace varno::runner {

// One name per display, whatever screen of it or form of its name the program was started with: ":77", ":77.0"
// and "unix:77.1" all name ":77"; a host stays ("localhost:77.0" is "localhost:77"). Other names stay as they are.
[[nodiscard]] QString canonical_display_name(const QString& display);

// The lock file and socket names for this user's runtime folder and this display, without the ending; none when
// there is no private runtime folder (one this user owns with mode 0700): in a folder others can enter, another
// user could hold the names and receive every link that later starts forward.
[[nodiscard]] std::optional<QString> instance_base_path();

class FirstInstance : public QObject {
  Q_OBJECT
 public:
  ~FirstInstance() override;

  // Starts listening for later starts. Their records wait in the socket until the event loop runs, so the program
  // listens before it makes its window and connects to the signals afterwards.
  void listen();

 signals:
  // A forwarded text of at most the record limit; the window decides what to do with it.
  void linkForwarded(const QString& text);
  void bringToFront();

 private:
  friend class InstanceClaim;
  FirstInstance(int lock_fd, QString base);
  void accept_connections();

  int lock_fd_;
  QString base_;
  QLocalServer server_;
};

class InstanceClaim {
 public:
  // The first instance when the lock was free (or could not be taken at all, which counts as first); none when
  // another instance holds it. Without a base the program runs alone: it takes no lock and never listens.
  [[nodiscard]] static std::unique_ptr<FirstInstance> claim(const std::optional<QString>& base);
};

// A later start: sends the link (when there is one; the first instance's answer is awaited for at most 5 s) and
// then the bring-to-front request. A first instance that holds the lock but does not listen yet is still starting:
// it is tried again for up to 5 s. Nothing happens when none listens by then.
void forward_to_first_instance(const QString& base, const QString& link);

}  // namespace varno::runner
