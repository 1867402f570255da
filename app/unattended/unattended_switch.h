#pragma once
// The switch of entering without approval, on the account page and the home page. Turning it on checks the owner
// first and then asks the model for the set-up screen, which does the turning on; turning it off needs no check.
// Setting up the account's authenticator app, which lets every device of the account in, checks the owner too.
// When nothing on this computer could ask the owner, the switch says what is missing; when that is the desktop's
// agent it offers the settings, and checks again by itself when the app comes back to the front after them. Each
// section has its own switch, so one section's flow does not hold up the other.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "unattended/unattended.h"

namespace varno::app {

class UnattendedSwitch : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::Unattended* unattended READ unattended WRITE setUnattended NOTIFY changed REQUIRED)
  // A check or a turning off is under way, or the set-up screen is open: the switch waits.
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The last check found nothing that could ask the owner: the offer says why, until it is used or closed.
  Q_PROPERTY(bool settingsOffered READ settingsOffered NOTIFY changed)
  Q_PROPERTY(QString offerText READ offerText NOTIFY changed)
  // Only a missing agent is mended in the settings (the user's password); the rest needs the administrator.
  Q_PROPERTY(bool offersSettings READ offersSettings NOTIFY changed)

 public:
  // Follows the app coming back to the front.
  explicit UnattendedSwitch(QObject* parent = nullptr);

  [[nodiscard]] Unattended* unattended() const { return unattended_; }
  void setUnattended(Unattended* unattended);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool settingsOffered() const { return settingsOffered_; }
  [[nodiscard]] QString offerText() const { return ownerCheckCauseText(cause_); }
  [[nodiscard]] bool offersSettings() const { return cause_ == OwnerCheckCause::noAgent; }

  Q_INVOKABLE void turnOn();
  Q_INVOKABLE void setUpAuthenticator();
  Q_INVOKABLE void turnOff();
  // The offered settings: opening them checks the owner again once the app is back in front; closing the offer
  // forgets it.
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void closeOffer();

 signals:
  void changed();
  // A text for the notice bar.
  void said(const QString& text);

 private:
  // What a passed owner check opens.
  enum class Next { setup, authenticator };

  void checkOwner(Next next);
  // Nothing could ask the owner: finds out what is missing and offers it.
  void offerWhatIsMissing();
  void setBusy(bool busy);
  void offerSettings(bool offered, OwnerCheckCause cause = OwnerCheckCause::noAgent);
  // The app came back to the front.
  void resumed();
  // The set-up screen has gone: the switch that asked for it is free again.
  void setupClosed();

  QPointer<Unattended> unattended_;
  bool busy_ = false;
  // This switch asked for the set-up screen, which is open until the model says it has gone.
  bool settingUp_ = false;
  bool settingsOffered_ = false;
  OwnerCheckCause cause_ = OwnerCheckCause::noAgent;
  bool settingsOpened_ = false;
  Next next_ = Next::setup;
};

}  // namespace varno::app
