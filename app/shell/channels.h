#pragma once
// The channels between the UI and the main program. Both halves live in one process, so each channel is a typed
// QObject: the UI calls its methods, which carry the channel's method names and arguments, and listens to its
// signals for the calls that the main program makes to the UI. The main program implements them; a channel it
// does not serve is a null pointer in `Channels`, which the UI treats as a main program without that channel.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace varno::app {

// "varno/window": the main window and the tray's sharing menu.
class WindowChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE virtual void setFullScreen(bool on) = 0;
  Q_INVOKABLE virtual void setClientSize(int width, int height, bool centre) = 0;
  Q_INVOKABLE virtual void moveToBackground(const QString& trayText) = 0;
  // The tray's line about the running share and its tooltip say `trayText` from now on (the language changed);
  // the window stays where it is.
  Q_INVOKABLE virtual void setTrayText(const QString& trayText) = 0;
  Q_INVOKABLE virtual void sharingBarClipboard(bool open, bool possible) = 0;
  Q_INVOKABLE virtual void sharingBarFiles(bool possible) = 0;
  Q_INVOKABLE virtual void bringToFront() = 0;
  Q_INVOKABLE virtual void setAppearance(const QString& appearance) = 0;
  Q_INVOKABLE virtual void comeBack() = 0;

 signals:
  // Calls to the UI: the tray's sharing items were chosen (stop also comes with a quit request while sharing).
  void sharingBarStop();
  void sharingBarClipboard();
  void sharingBarSendFiles();
};

// "varno/texts": the main program's own labels in the UI's language.
class TextsChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // False (the error reply) when one of the five labels the main program reads is missing or not a text.
  Q_INVOKABLE virtual bool set(const QVariantMap& texts) = 0;
};

// "varno/notice": a notice from the tray icon.
class NoticeChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE virtual void show(const QString& title, const QString& text) = 0;
};

// "varno/links": join links from the command line and from later starts of the program.
class LinksChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The pending link (a string, then emptied) or null; from the first call on, links arrive as `link`.
  Q_INVOKABLE virtual QVariant initial() = 0;

 signals:
  void link(const QString& link);
};

// "varno/frame": the id of the video texture.
class FrameChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE virtual qint64 videoTextureId() = 0;
};

// "varno/files": picking, dropping and revealing files. A file reaches the UI as a map
// {"name": text, "path": text, "size": 64-bit integer}.
class FilesChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The chosen files, or null when the dialog was cancelled or could not be used.
  Q_INVOKABLE virtual QVariant pick(int max) = 0;
  Q_INVOKABLE virtual void acceptDrops(bool on) = 0;
  Q_INVOKABLE virtual void reveal(const QStringList& paths) = 0;
  Q_INVOKABLE virtual void forget() = 0;
  Q_INVOKABLE virtual void close(const QVariantList& descriptors) = 0;

 signals:
  void dropped(const QVariantList& files);
  // Files are being dragged over the window (the value true) or no longer are (anything else).
  void dragging(const QVariant& over);
};

// The channels the main program serves; each may be null.
struct Channels {
  WindowChannel* window = nullptr;
  TextsChannel* texts = nullptr;
  NoticeChannel* notice = nullptr;
  LinksChannel* links = nullptr;
  FrameChannel* frame = nullptr;
  FilesChannel* files = nullptr;
};

}  // namespace varno::app
