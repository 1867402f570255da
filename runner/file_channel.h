#pragma once
// The main program's end of the files channel: picking files with Qt's dialog, files dropped on the window while
// the UI accepts drops, and showing a received file in the file manager.
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QWindow>

#include <functional>

#include "shell/channels.h"

namespace varno::runner {

// The file maps of the paths that are readable files, in their order; folders and unreadable paths are left out.
[[nodiscard]] QVariantList file_list(const QStringList& paths);

// How a file is shown: the file manager selects it over D-Bus; when that fails the folder that holds it is opened
// (never the file itself). The file manager answers later, or never, so the ask does not wait for it: `failed`
// runs once it has said no.
struct Revealer {
  std::function<void(const QString& file, std::function<void()> failed)> show_in_file_manager;
  std::function<void(const QString& folder)> open_folder;
};
[[nodiscard]] Revealer desktop_revealer();

class FileChannelImpl final : public app::FilesChannel {
 public:
  FileChannelImpl(QWindow& window, Revealer revealer);
  ~FileChannelImpl() override;

  QVariant pick(int max) override;
  void acceptDrops(bool on) override { accept_drops_ = on; }
  void reveal(const QStringList& paths) override;
  void forget() override {}
  void close(const QVariantList&) override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWindow& window_;
  Revealer revealer_;
  bool accept_drops_ = false;
};

}  // namespace varno::runner
