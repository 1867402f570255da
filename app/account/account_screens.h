#pragma once
// Makes the models of the sign-in and account pages, each owned by the page that shows it, over the one
// account session.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "account/account_page_model.h"
#include "account/account_session.h"
#include "account/sign_in_model.h"

namespace varno::app {

class AccountScreens : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(varno::app::AccountSession* session READ session CONSTANT)

 public:
  // The session belongs to the caller and outlives this object.
  AccountScreens(AccountSession& session, AccountPageModel::PickPhoto pickPhoto, QObject* parent = nullptr);

  Q_INVOKABLE varno::app::SignInModel* signIn(QObject* page);
  Q_INVOKABLE varno::app::AccountPageModel* accountPage(QObject* page);

  [[nodiscard]] AccountSession* session() { return &session_; }

 private:
  AccountSession& session_;
  AccountPageModel::PickPhoto pickPhoto_;
};

}  // namespace varno::app
