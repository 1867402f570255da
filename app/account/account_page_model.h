#pragma once
// The account page's state: the load of the account's details started when the page opens, the profile it
// shows, the ways the account signs in, and a busy flag while signing out or deleting the account. Every change
// goes through the session; failures come back as notices.
#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "account/account_session.h"
#include "common/services/pictures.h"

namespace varno::app {

// The account's ways to sign in, in the service's order: the method's name and its label.
class WaysInModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("part of the account page")

 public:
  enum Role { TitleRole = Qt::UserRole + 1, LabelRole };
  using QAbstractListModel::QAbstractListModel;

  void show(const QList<SignInMethod>& methods);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 private:
  QList<SignInMethod> methods_;
};

class AccountPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the account screens")
  Q_PROPERTY(Load load READ load NOTIFY changed)
  Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  Q_PROPERTY(bool staff READ staff NOTIFY changed)
  Q_PROPERTY(bool showPhoto READ showPhoto NOTIFY changed)
  Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
  Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY changed)
  Q_PROPERTY(varno::app::WaysInModel* waysIn READ waysIn CONSTANT)

 public:
  enum class Load { Loading, Loaded, Failed };
  Q_ENUM(Load)
  using PickPhoto = std::function<void(std::function<void(PhotoResult)>)>;

  // The session belongs to the caller and outlives the model. Starts loading the details at once.
  AccountPageModel(AccountSession& session, PickPhoto pickPhoto, QObject* parent = nullptr);

  Q_INVOKABLE void reload();
  Q_INVOKABLE void setDisplayName(const QString& name);
  Q_INVOKABLE void pickPhoto();
  Q_INVOKABLE void removePhoto();
  Q_INVOKABLE void setShowPhoto(bool show);
  Q_INVOKABLE void signOut();
  Q_INVOKABLE void deleteAccount();

  [[nodiscard]] Load load() const { return load_; }
  [[nodiscard]] QString loadFailure() const { return loadFailure_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] QString shownName() const;
  [[nodiscard]] QString displayName() const;
  [[nodiscard]] bool staff() const;
  [[nodiscard]] bool showPhoto() const;
  [[nodiscard]] bool hasPhoto() const { return session_.photo().has_value(); }
  [[nodiscard]] QString photoUrl() const { return session_.photoUrl(); }
  [[nodiscard]] WaysInModel* waysIn() { return &waysIn_; }

 signals:
  void changed();
  void said(const QString& text);
  // Signed out or deleted: the page leaves.
  void left();

 private:
  // The session's details while it has them, else the ones loaded last.
  [[nodiscard]] const AccountInfo* shown() const;
  void followSession();
  // Runs a profile change and says why it failed.
  void change(AccountResult<void> outcome);

  AccountSession& session_;
  PickPhoto pickPhoto_;
  Load load_ = Load::Loading;
  QString loadFailure_;
  std::optional<AccountInfo> loaded_;
  // Each load replaces the one before; only the newest one's answer counts.
  quint64 loadTurn_ = 0;
  bool busy_ = false;
  WaysInModel waysIn_;
};

}  // namespace varno::app
