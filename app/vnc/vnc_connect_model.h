#pragma once
// The sign-in page of one saved VNC device: asks for what the device needs, starts the session, records the
// successful use in the saved device and hands the running session on. Only the latest attempt counts: one that
// finishes after a cancel, a newer attempt or the page's end is dropped, and its connection stopped.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "vnc/vnc_device_store.h"

namespace varno::app {

// A running session and what it was opened with.
struct VncTab {
  VncDevice device;
  std::shared_ptr<VncConnection> connection;
  std::optional<QString> username;  // the user name that signed in to a Mac
};

class VncConnectModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the VNC screens")
  Q_PROPERTY(QString name READ name NOTIFY deviceChanged)
  Q_PROPERTY(QString summary READ summary NOTIFY deviceChanged)
  Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
  Q_PROPERTY(bool isMac READ isMac NOTIFY deviceChanged)
  Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY fieldsChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
  Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY fieldsChanged)
  Q_PROPERTY(bool canRemember READ canRemember CONSTANT)
  Q_PROPERTY(bool canConnect READ canConnect NOTIFY fieldsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  using Open = std::function<void(VncTab)>;

  // `open` takes each session that connected; the store, the API and `open` outlive the model.
  VncConnectModel(VncDeviceStore& store, VncApi& api, VncDevice device, std::function<QDateTime()> now, Open open,
                  QObject* parent = nullptr);

  Q_INVOKABLE void connectDevice();
  Q_INVOKABLE void cancel();
  // Reads the device again after its edit page closed.
  Q_INVOKABLE void reload();

  [[nodiscard]] QString name() const { return device_.name; }
  [[nodiscard]] QString summary() const;
  [[nodiscard]] QString deviceId() const { return device_.id; }
  [[nodiscard]] bool isMac() const { return device_.isMac; }
  [[nodiscard]] QString username() const { return username_; }
  [[nodiscard]] QString password() const { return password_; }
  [[nodiscard]] bool remember() const { return remember_; }
  [[nodiscard]] bool canRemember() const { return can_remember_; }
  [[nodiscard]] bool canConnect() const { return !device_.isMac || !username_.trimmed().isEmpty(); }
  [[nodiscard]] bool busy() const { return busy_; }
  void setUsername(const QString& username);
  void setPassword(const QString& password);
  void setRemember(bool remember);

 signals:
  void deviceChanged();
  void fieldsChanged();
  void busyChanged();
  // A session opened: the page leaves for it.
  void opened();
  void failed(const QString& text);

 private:
  void connected(std::optional<QString> user, std::shared_ptr<VncConnection> connection);
  void setBusy(bool busy);

  VncDeviceStore& store_;
  VncApi& api_;
  VncDevice device_;
  std::function<QDateTime()> now_;
  Open open_;
  QString username_;
  QString password_;
  bool remember_ = true;
  bool can_remember_ = false;
  bool busy_ = false;
  int attempt_ = 0;
};

}  // namespace varno::app
