#include "account/account_screens.h"

namespace varno::app {

AccountScreens::AccountScreens(AccountSession& session, AccountPageModel::PickPhoto pickPhoto, QObject* parent)
    : QObject(parent), session_(session), pickPhoto_(std::move(pickPhoto)) {}

SignInModel* AccountScreens::signIn(QObject* page) { return new SignInModel(session_, page); }

AccountPageModel* AccountScreens::accountPage(QObject* page) {
  return new AccountPageModel(session_, pickPhoto_, page);
}

}  // namespace varno::app
