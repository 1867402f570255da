#pragma once
// The user's own files on this computer: picking files to send, files dropped on the window, the folder that
// receives files and showing received files in the file manager. The program reaches them through the files
// channel (NativeDeviceFiles); a test puts a fake in its place.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varno::app {

class FilesChannel;

// A file the user picked or dropped. The name is only for showing; the path is the file's own, given by the
// main program.
struct PickedLocalFile {
  QString name;
  std::int64_t size = 0;
  std::optional<QString> path;
  std::optional<std::int32_t> descriptor;
  bool operator==(const PickedLocalFile&) const = default;
};

// The folder an accepted batch of received files is saved into.
struct SavePlace {
  QString path;
  bool operator==(const SavePlace&) const = default;
};

using PickedFiles = std::vector<PickedLocalFile>;

class DeviceFiles {
 public:
  virtual ~DeviceFiles() = default;
  // The files the user chose, or none when the choice was cancelled.
  virtual void pick(std::function<void(std::optional<PickedFiles>)> done) = 0;
  // Gives back what picked files hold that will not be used.
  virtual void discard(const PickedFiles& files) = 0;
  // Ends the use of a save place; `succeeded` tells whether a batch was saved into it.
  virtual void finish(const SavePlace& place, bool succeeded) = 0;
  // Files dropped on the window go to `handler`; none turns drops off.
  virtual void setOnDropped(std::function<void(PickedFiles)> handler) = 0;
  // Told whether files are being dragged over the window; none stops telling.
  virtual void setOnDragging(std::function<void(bool)> handler) = 0;
  // The user's Downloads folder, or none when there is no such folder.
  virtual void placeFor(std::function<void(std::optional<SavePlace>)> done) = 0;
  // Shows the first of the received files selected in its folder in the file manager (never opens it), or the
  // Downloads folder for an empty list.
  virtual void reveal(const QStringList& paths) = 0;
};

// The file maps of a "pick" answer or a "dropped" call as files, in their order: null is an empty list; none
// when any element is not a map of a text "name", an integer "size", and a text or null "path" and
// "descriptor" integer.
[[nodiscard]] std::optional<PickedFiles> picked_from(const QVariant& files);

// The Downloads folder of the user's folders (the XDG user directories), made when it is missing; empty when it
// cannot be made.
[[nodiscard]] QString downloads_folder();

class NativeDeviceFiles final : public QObject, public DeviceFiles {
  Q_OBJECT

 public:
  // `channel` may be null (a main program without the files channel): nothing is picked, dropped or shown.
  // `downloads` names the folder for received files, empty for none.
  NativeDeviceFiles(FilesChannel* channel, std::function<QString()> downloads = downloads_folder,
                    QObject* parent = nullptr);

  void pick(std::function<void(std::optional<PickedFiles>)> done) override;
  void discard(const PickedFiles& files) override;
  void finish(const SavePlace&, bool) override {}
  void setOnDropped(std::function<void(PickedFiles)> handler) override;
  void setOnDragging(std::function<void(bool)> handler) override { on_dragging_ = std::move(handler); }
  void placeFor(std::function<void(std::optional<SavePlace>)> done) override;
  void reveal(const QStringList& paths) override;

 private:
  FilesChannel* channel_;
  std::function<QString()> downloads_;
  std::function<void(PickedFiles)> on_dropped_;
  std::function<void(bool)> on_dragging_;
};

}  // namespace varno::app
