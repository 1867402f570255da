#pragma once
// One open session as its viewing screen sees it: the sharer, the grant, the statistics read every 250 ms, the
// picture's size choice and the keyboard capture. It follows the session until it ends and then
// tells why, unless the user ended it.
#include <QObject>
#include <QSettings>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "api_types.h"
#include "common/services/repeating_alarm.h"
#include "viewer/frame_size.h"
#include "viewer/joining_handle.h"
#include "viewer/session_tools.h"

namespace varno::app {

inline constexpr std::chrono::milliseconds stats_period{250};

class ViewerSession : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the open remotes")
  Q_PROPERTY(QString sharerName READ sharerName CONSTANT)
  Q_PROPERTY(QString sharerOs READ sharerOs CONSTANT)
  Q_PROPERTY(bool control READ control CONSTANT)
  Q_PROPERTY(bool ownDevice READ ownDevice CONSTANT)
  Q_PROPERTY(bool sharerHasKeyboard READ sharerHasKeyboard CONSTANT)
  Q_PROPERTY(int frames READ frames NOTIFY statsChanged)
  Q_PROPERTY(int kilobytes READ kilobytes NOTIFY statsChanged)
  Q_PROPERTY(int pictureWidth READ pictureWidth NOTIFY statsChanged)
  Q_PROPERTY(int pictureHeight READ pictureHeight NOTIFY statsChanged)
  Q_PROPERTY(Path path READ path NOTIFY statsChanged)
  Q_PROPERTY(bool adminUnreachable READ adminUnreachable NOTIFY statsChanged)
  Q_PROPERTY(bool addOnRefusesBuild READ addOnRefusesBuild NOTIFY statsChanged)
  Q_PROPERTY(bool screenHidden READ screenHidden NOTIFY statsChanged)
  Q_PROPERTY(QString updateOffered READ updateOffered NOTIFY statsChanged)
  Q_PROPERTY(bool clipboardOpen READ clipboardOpen NOTIFY statsChanged)
  Q_PROPERTY(bool originalSize READ originalSize NOTIFY originalSizeChanged)
  Q_PROPERTY(FingerMode fingerMode READ fingerMode NOTIFY fingerModeChanged)
  Q_PROPERTY(varno::app::SessionTools* tools READ tools CONSTANT)

 public:
  enum class Path { Direct, QuicRelay, WssRelay, Unknown };
  Q_ENUM(Path)
  // How fingers act on a touch screen: where they point, or moving the remote pointer like a touchpad.
  enum class FingerMode { Direct, Touchpad };
  Q_ENUM(FingerMode)

  // `own_device`: the sharer is one of the user's own devices. `store` (may be null) keeps the picture size
  // choice; `alarms` makes the statistics alarm.
  ViewerSession(std::shared_ptr<JoiningHandle> joining, bool control, bool own_device, QSettings* store,
                const AlarmMaker& alarms, QObject* parent = nullptr);
  ~ViewerSession() override;

  [[nodiscard]] JoiningHandle& joining() const { return *joining_; }
  [[nodiscard]] QString sharerName() const { return sharer_name_; }
  [[nodiscard]] QString sharerOs() const { return sharer_os_; }
  [[nodiscard]] bool control() const { return control_; }
  [[nodiscard]] bool ownDevice() const { return own_device_; }
  // Whether the sharer takes the keyboard language key, by the same rule as the tools' "Switch language".
  [[nodiscard]] bool sharerHasKeyboard() const;
  [[nodiscard]] int frames() const;
  [[nodiscard]] int kilobytes() const;
  [[nodiscard]] int pictureWidth() const { return static_cast<int>(stats_.picture_width); }
  [[nodiscard]] int pictureHeight() const { return static_cast<int>(stats_.picture_height); }
  [[nodiscard]] Path path() const;
  // Administrator windows on the sharer's side are out of reach; a sharer without them never says so.
  [[nodiscard]] bool adminUnreachable() const;
  [[nodiscard]] bool addOnRefusesBuild() const { return stats_.add_on_refuses; }
  [[nodiscard]] bool screenHidden() const { return stats_.screen_hidden; }
  [[nodiscard]] QString updateOffered() const { return update_offered_; }
  [[nodiscard]] bool clipboardOpen() const { return clipboard_open_; }
  [[nodiscard]] bool originalSize() const { return original_size_; }
  [[nodiscard]] FingerMode fingerMode() const { return finger_mode_; }
  [[nodiscard]] SessionTools* tools() const { return tools_.get(); }

  // Reads the statistics once; the alarm does it every 250 ms.
  void readStats();
  // The picture at its own pixels (the sharer is told to send it unshrunk) or fitted to the screen.
  Q_INVOKABLE void setOriginalSize(bool on);
  // The finger mode picked: a mode other than the one in force takes its place and is kept for later sessions;
  // the one in force changes nothing.
  Q_INVOKABLE void chooseFingerMode(FingerMode mode);
  // The picture view was laid out at `offered` logical pixels: the sharer hears of each new physical size.
  Q_INVOKABLE void pictureLaidOut(QSizeF offered, double device_pixel_ratio);
  // The picture's size is no longer reported (hidden, or at its own pixels): the sharer sends it unshrunk, and
  // the next report is sent even when the size is the same as before.
  Q_INVOKABLE void stopReportingSize();
  Q_INVOKABLE void setKeyboardActive(bool on);
  // The screen came to the front: a picture at its own pixels is asked for unshrunk again.
  Q_INVOKABLE void cameOnShow();

 signals:
  void statsChanged();
  void originalSizeChanged();
  void fingerModeChanged();
  // Administrator windows on the other side just became out of reach: the text tells why.
  void adminNotice(const QString& text);
  // The session ended by itself: the sharer left, or why it failed.
  void ended(const QString& text);

 private:
  void followEnd();

  std::shared_ptr<JoiningHandle> joining_;
  bool control_;
  bool own_device_;
  QSettings* store_;
  QString sharer_name_;
  QString sharer_os_;
  api::VideoStats stats_;
  QString update_offered_;
  bool clipboard_open_ = false;
  bool original_size_ = false;
  FingerMode finger_mode_ = FingerMode::Direct;
  PictureSizeReporter size_reporter_;
  std::unique_ptr<RepeatingAlarm> stats_alarm_;
  std::unique_ptr<SessionTools> tools_;
};

}  // namespace varno::app
