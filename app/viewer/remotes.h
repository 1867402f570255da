#pragma once
// The remote sessions this computer has open as a viewer, and the VNC sessions it runs, as tabs in opening order,
// and which one is in front (none: the home page). Only the tab in front has its picture on screen: when another comes to the front, the
// one that was there is told first that it is off screen (its sharer pauses the video), then the new one that it
// is on. While any tab is open the sharers' displays are read every 400 ms, so that a second display shows up as
// a group of display tabs. While own devices are open, a small picture of each is kept every minute as that
// device's last snapshot.
#include <QAbstractListModel>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "api_types.h"
#include "common/services/repeating_alarm.h"
#include "viewer/joining_handle.h"
#include "viewer/remote_request.h"
#include "viewer/viewer_session.h"

namespace varno::app {

class VncSessionModel;
class WindowChannel;

inline constexpr std::chrono::milliseconds display_poll{400};
inline constexpr std::chrono::seconds snapshot_period{60};
// The largest side of an own device's kept picture.
inline constexpr std::uint32_t snapshot_side = 320;

class Remotes : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(int shownIndex READ shownIndex NOTIFY shownChanged)
  Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    ControlRole,
    ShownRole,
    KeyRole,
    EndKeyRole,
    DisplayIdsRole,
    DisplayKeysRole,
    ShownDisplayRole,
    GroupRole,
    DisplaySizesRole,
    SessionRole,
    VncRole,
  };
  Q_ENUM(Role)

  // Keeps the picture as the own device's last snapshot.
  using SnapshotKeeper = std::function<void(const QString& device_id, const api::PictureCopy& picture)>;
  // The address of the own device's kept snapshot for the views, or none.
  using SnapshotLookup = std::function<std::optional<QString>(const QString& device_id)>;

  // `window` (may be null) takes the window in and out of full screen; `alarms` makes the display poll, the
  // snapshot alarm and the sessions' statistics alarms; `store` (may be null) keeps the sessions' picture size
  // choice.
  Remotes(WindowChannel* window, AlarmMaker alarms, QSettings* store = nullptr, QObject* parent = nullptr);
  ~Remotes() override;

  // Set once at start-up; without it no snapshots are taken.
  void setSnapshotKeeper(SnapshotKeeper keeper);
  // Set once at start-up; without it no own device has a snapshot to show.
  void setSnapshotLookup(SnapshotLookup lookup) { lookup_ = std::move(lookup); }
  // The address of the own device's last snapshot, which its request shows while it waits; none when none was
  // kept.
  [[nodiscard]] std::optional<QString> snapshotOf(const QString& device_id) const {
    return lookup_ ? lookup_(device_id) : std::nullopt;
  }

  // Opens a tab for a join the sharer let in, and brings it to the front.
  void add(RemoteRequest::Entry entry);
  // Opens a tab for a VNC session that connected, and brings it to the front; the session's owner keeps it
  // until it closes, which closes the tab.
  void addVnc(VncSessionModel* session);
  // The user's files, which each later session's file transfer reaches.
  void setDeviceFiles(DeviceFiles* device) { device_files_ = device; }
  // Brings the tab at `index` to the front; -1 brings the home page.
  Q_INVOKABLE void show(int index);
  // Ends the tab's session and then closes the tab, without asking.
  Q_INVOKABLE void end(int index);
  // Brings the tab to the front and asks its sharer for the display, unless it shows that one already.
  Q_INVOKABLE void showDisplay(int index, uint display_id);
  Q_INVOKABLE void setFullScreen(bool on);
  // Closes the tab of a session that has ended, without stopping anything.
  void remove(const JoiningHandle* joining);
  // Reads every session's displays and tells of those that changed.
  void readDisplays();
  // A copy of the tab's last picture whose larger side is at most `largest_side`; none before its first.
  [[nodiscard]] std::optional<api::PictureCopy> pictureCopy(int index, std::uint32_t largest_side) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  [[nodiscard]] int shownIndex() const;
  [[nodiscard]] bool fullScreen() const { return full_screen_; }
  [[nodiscard]] int count() const { return static_cast<int>(tabs_.size()); }
  // The tab's session is being ended by the user: its screen shows no failure text for it.
  [[nodiscard]] bool ending(int index) const;

 signals:
  void shownChanged();
  void fullScreenChanged();
  void countChanged();
  // A session ended by itself and its tab closed; the text says why. `wasShown`: its tab was the one in front,
  // so the home page comes back; a tab behind ends without changing what is shown.
  void left(const QString& text, bool wasShown);

 private:
  struct Tab;

  [[nodiscard]] int indexOf(const std::shared_ptr<Tab>& tab) const;
  void setShown(std::shared_ptr<Tab> tab);
  void removeAt(int row);
  void followScreen();
  void switchOnce();
  void switched();
  void followPoll();
  void followSnapshots();
  void takeSnapshot(const Tab& tab);
  // Tells the tab's session whether its picture is on screen, then runs `then`.
  void putOnScreen(const std::shared_ptr<Tab>& tab, bool on, std::function<void()> then);
  void sessionEnded(const std::shared_ptr<Tab>& tab, const QString& text);

  WindowChannel* window_;
  AlarmMaker alarms_;
  QSettings* store_;
  DeviceFiles* device_files_ = nullptr;
  std::vector<std::shared_ptr<Tab>> tabs_;
  std::shared_ptr<Tab> shown_;
  std::shared_ptr<Tab> on_screen_;
  bool switching_ = false;
  bool switch_again_ = false;
  bool full_screen_ = false;
  SnapshotKeeper keeper_;
  SnapshotLookup lookup_;
  std::unique_ptr<RepeatingAlarm> poll_;
  std::unique_ptr<RepeatingAlarm> snapshots_;
};

}  // namespace varno::app
