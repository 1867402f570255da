#include "account/account_session.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <QtDebug>

#include <array>

#include "account/profile_look.h"

namespace varno::app {
namespace {

// How long before its expiry an access token is refreshed.
constexpr qint64 refresh_margin_seconds = 60;

AccountError signedOutError() { return {QStringLiteral("signed_out")}; }

QString base64url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// 32 bytes from a secure random source, base64url without padding: the browser sign-in's verifier.
QString randomSecret() {
  std::array<quint32, 8> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  return base64url(QByteArray(reinterpret_cast<const char*>(random.data()), 32));
}

}  // namespace

// The one refresh in flight and every caller waiting for it.
struct AccountSession::Refresh {
  std::vector<AccountDone<QString>> waiters;
};

AccountSession::AccountSession(AccountApi& api, SignInDevice& device, Clock now, QObject* parent)
    : QObject(parent), api_(api), device_(device), now_(std::move(now)) {}

AccountSession::~AccountSession() = default;

bool AccountSession::current(const QPointer<AccountSession>& self, quint64 epoch) const {
  return self && epoch_ == epoch;
}

void AccountSession::load(std::move_only_function<void()> done) {
  device_.readSecret([self = QPointer(this), done = std::move(done)](std::optional<QString> secret) mutable {
    if (!self || !secret) return done();
    const Json value = Json::parse(secret->toStdString(), nullptr, false);
    auto tokens = value.is_object() ? readTokenPair(value) : std::unexpected(QStringLiteral("no object"));
    std::optional<DeviceKeyPair> key;
    bool readable = tokens.has_value();
    if (readable && value.contains("device_key") && value["device_key"].is_object()) {
      const Json& pair = value["device_key"];
      if (pair.contains("private") && pair["private"].is_string() && pair.contains("public") &&
          pair["public"].is_string()) {
        const auto privateKey = readBase64(QString::fromStdString(pair["private"].get<std::string>()));
        const auto publicKey = readBase64(QString::fromStdString(pair["public"].get<std::string>()));
        if (privateKey && publicKey) key = DeviceKeyPair{*privateKey, *publicKey};
        else readable = false;
      }
    }
    if (!readable) {
      qWarning() << "the stored account secret cannot be read; signed out";
      return done();
    }
    self->tokens_ = std::move(*tokens);
    self->deviceKey_ = std::move(key);
    ++self->epoch_;
    if (self->deviceKey_) {
      emit self->changed();
      return done();
    }
    self->device_.newDeviceKey([self, epoch = self->epoch_, done = std::move(done)](auto key) mutable {
      if (!self->current(self, epoch)) return done();
      self->deviceKey_ = std::move(key);
      self->save();
      emit self->changed();
      done();
    });
  });
}

void AccountSession::save() {
  if (!tokens_) return;
  Json secret = tokens_->toJson();
  if (deviceKey_) {
    Json pair = Json::object();
    pair["private"] = deviceKey_->privateKey.toBase64().toStdString();
    pair["public"] = deviceKey_->publicKey.toBase64().toStdString();
    secret["device_key"] = std::move(pair);
  }
  device_.writeSecret(QString::fromStdString(secret.dump()), [](bool kept) {
    if (!kept) qWarning() << "the system did not keep the tokens; sign in again next time";
  });
}

void AccountSession::accessToken(AccountDone<QString> done) {
  if (!tokens_) return done(std::unexpected(signedOutError()));
  if (tokens_->accessExpiresAt > now_().addSecs(refresh_margin_seconds)) return done(tokens_->accessToken);
  if (!pendingRefresh_) {
    pendingRefresh_ = std::make_shared<Refresh>();
    pendingRefresh_->waiters.push_back(std::move(done));
    refreshTokens();
    return;
  }
  pendingRefresh_->waiters.push_back(std::move(done));
}

void AccountSession::refreshTokens() {
  auto refresh = pendingRefresh_;
  api_.refresh(tokens_->refreshToken, [self = QPointer(this), refresh, epoch = epoch_](AccountResult<TokenPair> answer) {
    // Only the refresh itself ends its turn, and only while it is still the session's one refresh: a waiter that
    // cleared it could let a second refresh spend the same rotating token.
    if (self && self->pendingRefresh_ == refresh) self->pendingRefresh_.reset();
    AccountResult<QString> outcome = std::unexpected(signedOutError());
    if (!self || !self->current(self, epoch)) {
      // Signed out (or in again) meanwhile: these tokens belong to no session any more.
    } else if (answer) {
      self->tokens_ = std::move(*answer);
      self->save();
      outcome = self->tokens_->accessToken;
    } else {
      if (const auto code = accountErrorCode(answer.error()); code && AccountError{*code}.signedOut())
        self->forget(*code);
      outcome = std::unexpected(std::move(answer.error()));
    }
    for (auto& waiter : refresh->waiters) waiter(outcome);
  });
}

void AccountSession::forget(std::optional<QString> reason) {
  tokens_.reset();
  deviceKey_.reset();
  info_.reset();
  photo_.reset();
  pendingRefresh_.reset();
  signedOutReason_ = std::move(reason);
  ++epoch_;
  emit changed();
  device_.deleteSecret([] {});
}

template <class T, class Operation>
void AccountSession::guarded(Operation operation, AccountDone<T> done) {
  accessToken([self = QPointer(this), operation = std::move(operation),
               done = std::move(done)](AccountResult<QString> token) mutable {
    if (!token) return done(std::unexpected(std::move(token.error())));
    // The token belongs to the session of now: a signed-out answer speaks only for that session, never for one
    // signed in after it.
    operation(*token, [self, epoch = self ? self->epoch_ : 0, done = std::move(done)](AccountResult<T> result) mutable {
      if (!result && self && self->current(self, epoch))
        if (const auto code = accountErrorCode(result.error()); code && AccountError{*code}.signedOut())
          self->forget(*code);
      done(std::move(result));
    });
  });
}

void AccountSession::signInMethods(AccountDone<std::vector<SignInWay>> done) { api_.signInMethods(std::move(done)); }

void AccountSession::requestOtp(OtpChannel channel, QString destination, AccountDone<OtpChallenge> done) {
  api_.requestOtp(channel, std::move(destination), std::move(done));
}

void AccountSession::verifyOtp(QString otpId, QString code, AccountDone<void> done) {
  api_.verifyOtp(std::move(otpId), std::move(code), device_.details(),
                 [self = QPointer(this), done = std::move(done)](AccountResult<TokenPair> tokens) mutable {
                   if (!tokens) return done(std::unexpected(std::move(tokens.error())));
                   if (!self) return done({});
                   self->signedInWith(std::move(*tokens), [done = std::move(done)]() mutable { done({}); });
                 });
}

void AccountSession::signedInWith(TokenPair tokens, std::move_only_function<void()> done) {
  const quint64 epoch = ++epoch_;
  device_.newDeviceKey([self = QPointer(this), epoch, tokens = std::move(tokens),
                        done = std::move(done)](std::optional<DeviceKeyPair> key) mutable {
    if (!self || self->epoch_ != epoch) return done();
    if (!key) qWarning() << "no key pair for this device; own-device sessions wait for the next sign-in";
    self->deviceKey_ = std::move(key);
    self->heardFromPending_ = tokens.accountCreated;
    self->tokens_ = std::move(tokens);
    self->signedOutReason_.reset();
    self->info_.reset();
    self->photo_.reset();
    emit self->changed();
    self->save();
    done();
  });
}

void AccountSession::signInWithBrowser(BrowserProvider provider, AccountDone<bool> done) {
  const QString verifier = randomSecret();
  const QString challenge =
      base64url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
  auto made = device_.browserSession();
  if (!made) return done(std::unexpected(OtherFailure{made.error()}));
  std::shared_ptr<BrowserSession> browser = std::move(*made);
  browser_ = browser;
  // Every way out closes the way back first.
  auto finish = std::make_shared<AccountDone<bool>>(
      [browser, done = std::move(done)](AccountResult<bool> outcome) mutable {
        browser->close();
        done(std::move(outcome));
      });
  api_.startBrowserSignIn(
      provider, challenge, browser->loopbackPort(),
      [self = QPointer(this), browser, verifier, finish](AccountResult<BrowserStart> start) {
        if (!start) return (*finish)(std::unexpected(std::move(start.error())));
        const QString attempt = start->attemptId;
        browser->open(start->authorizeAddress, attempt, [self, verifier, finish, attempt](
                                                            std::expected<std::optional<QString>, QString> back) {
          if (!back) return (*finish)(std::unexpected(OtherFailure{back.error()}));
          if (!*back) return (*finish)(false);
          const QUrlQuery query(QUrl(**back).query());
          if (query.queryItemValue(QStringLiteral("attempt"), QUrl::FullyDecoded) != attempt) return (*finish)(false);
          if (query.hasQueryItem(QStringLiteral("error"))) {
            const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
            if (error == QLatin1String("cancelled")) return (*finish)(false);
            return (*finish)(std::unexpected(AccountError{error}));
          }
          if (!query.hasQueryItem(QStringLiteral("code")))
            return (*finish)(std::unexpected(AccountError{QStringLiteral("invalid_sign_in")}));
          if (!self) return (*finish)(false);
          self->api_.finishBrowserSignIn(
              attempt, query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), verifier,
              self->device_.details(), [self, finish](AccountResult<TokenPair> tokens) {
                if (!tokens) return (*finish)(std::unexpected(std::move(tokens.error())));
                if (!self) return (*finish)(false);
                self->signedInWith(std::move(*tokens), [finish] { (*finish)(true); });
              });
        });
      });
}

void AccountSession::cancelBrowserSignIn() {
  if (auto browser = browser_.lock()) browser->close();
}

void AccountSession::loadInfo(AccountDone<AccountInfo> done) {
  const auto forgetOnSignedOut = [](const QPointer<AccountSession>& self, quint64 epoch, const AccountFailure& failure) {
    if (!self || !self->current(self, epoch)) return;
    if (const auto code = accountErrorCode(failure); code && AccountError{*code}.signedOut()) self->forget(*code);
  };
  accessToken([self = QPointer(this), forgetOnSignedOut,
               done = std::move(done)](AccountResult<QString> token) mutable {
    if (!token) return done(std::unexpected(std::move(token.error())));
    if (!self) return;
    self->api_.me(*token, [self, token = *token, forgetOnSignedOut, epoch = self->epoch_,
                           done = std::move(done)](AccountResult<AccountInfo> info) mutable {
      if (!info) {
        forgetOnSignedOut(self, epoch, info.error());
        return done(std::unexpected(std::move(info.error())));
      }
      if (!self->current(self, epoch)) return done(std::move(*info));
      const auto keep = [self, epoch](AccountInfo info, std::optional<QByteArray> photo,
                                      AccountDone<AccountInfo> done) {
        if (!self->current(self, epoch)) return done(std::move(info));
        self->info_ = info;
        self->photo_ = std::move(photo);
        emit self->changed();
        done(std::move(info));
      };
      if (!info->hasPhoto) return keep(std::move(*info), std::nullopt, std::move(done));
      if (self->photo_) return keep(std::move(*info), self->photo_, std::move(done));
      self->api_.photo(token, [self, epoch, keep, forgetOnSignedOut, info = std::move(*info),
                               done = std::move(done)](AccountResult<std::optional<QByteArray>> photo) mutable {
        if (!photo) {
          forgetOnSignedOut(self, epoch, photo.error());
          return done(std::unexpected(std::move(photo.error())));
        }
        keep(std::move(info), std::move(*photo), std::move(done));
      });
    });
  });
}

void AccountSession::signOut(std::move_only_function<void()> done) {
  if (!tokens_) {
    forget(std::nullopt);
    return done();
  }
  accessToken([self = QPointer(this), done = std::move(done)](AccountResult<QString> token) mutable {
    auto end = [self, done = std::move(done)]() mutable {
      if (self) self->forget(std::nullopt);
      done();
    };
    if (!token || !self) return end();
    self->api_.signOut(*token, [end = std::move(end)](AccountResult<void>) mutable { end(); });
  });
}

void AccountSession::deleteAccount(AccountDone<void> done) {
  accessToken([self = QPointer(this), done = std::move(done)](AccountResult<QString> token) mutable {
    if (!token) return done(std::unexpected(std::move(token.error())));
    if (!self) return;
    self->api_.deleteAccount(*token, [self, done = std::move(done)](AccountResult<void> deleted) mutable {
      if (deleted && self) self->forget(std::nullopt);
      done(std::move(deleted));
    });
  });
}

void AccountSession::setDisplayName(QString name, AccountDone<void> done) {
  guarded<void>([this, name](QString token, AccountDone<void> next) { api_.updateAccount(token, name, std::nullopt, std::move(next)); },
                [self = QPointer(this), name, done = std::move(done)](AccountResult<void> result) mutable {
                  if (result && self) {
                    if (self->info_) self->info_ = self->info_->copyWith(name, std::nullopt, std::nullopt);
                    emit self->changed();
                  }
                  done(std::move(result));
                });
}

void AccountSession::setShowPhoto(bool show, AccountDone<void> done) {
  guarded<void>([this, show](QString token, AccountDone<void> next) { api_.updateAccount(token, std::nullopt, show, std::move(next)); },
                [self = QPointer(this), show, done = std::move(done)](AccountResult<void> result) mutable {
                  if (result && self) {
                    if (self->info_) self->info_ = self->info_->copyWith(std::nullopt, std::nullopt, show);
                    emit self->changed();
                  }
                  done(std::move(result));
                });
}

void AccountSession::setPhoto(std::optional<QByteArray> bytes, AccountDone<void> done) {
  guarded<void>([this, bytes](QString token, AccountDone<void> next) { api_.setPhoto(token, bytes, std::move(next)); },
                [self = QPointer(this), bytes, done = std::move(done)](AccountResult<void> result) mutable {
                  if (result && self) {
                    self->photo_ = bytes;
                    if (self->info_) self->info_ = self->info_->copyWith(std::nullopt, bytes.has_value(), std::nullopt);
                    emit self->changed();
                  }
                  done(std::move(result));
                });
}

void AccountSession::listDevices(AccountDone<QList<MyDevice>> done) {
  guarded<QList<MyDevice>>([this](QString token, auto next) { api_.listDevices(token, std::move(next)); },
                           std::move(done));
}

void AccountSession::describeThisDevice(QString name, AccountDone<void> done) {
  if (!deviceKey_) return done({});
  guarded<void>([this, name, key = deviceKey_->publicKey](QString token, AccountDone<void> next) {
    api_.describeThisDevice(token, name, key, std::move(next));
  }, std::move(done));
}

void AccountSession::renameDevice(QString deviceId, QString name, AccountDone<void> done) {
  guarded<void>([this, deviceId, name](QString token, AccountDone<void> next) {
    api_.renameDevice(token, deviceId, name, std::move(next));
  }, std::move(done));
}

void AccountSession::signOutDevice(QString deviceId, AccountDone<void> done) {
  guarded<void>([this, deviceId](QString token, AccountDone<void> next) {
    api_.signOutDevice(token, deviceId, std::move(next));
  }, std::move(done));
}

void AccountSession::setUnattended(std::optional<QString> kind, AccountDone<void> done) {
  guarded<void>([this, kind](QString token, AccountDone<void> next) { api_.setUnattended(token, kind, std::move(next)); },
                std::move(done));
}

void AccountSession::unattendedTicket(QString deviceId, QString totp, AccountDone<QString> done) {
  guarded<QString>([this, deviceId, totp](QString token, AccountDone<QString> next) {
    api_.unattendedTicket(token, deviceId, totp, std::move(next));
  }, std::move(done));
}

void AccountSession::totpEnrolled(AccountDone<bool> done) {
  guarded<bool>([this](QString token, AccountDone<bool> next) { api_.totpEnrolled(token, std::move(next)); },
                std::move(done));
}

void AccountSession::startTotp(AccountDone<TotpEnrolment> done) {
  guarded<TotpEnrolment>([this](QString token, AccountDone<TotpEnrolment> next) { api_.startTotp(token, std::move(next)); },
                         std::move(done));
}

void AccountSession::confirmTotp(QString code, AccountDone<void> done) {
  guarded<void>([this, code](QString token, AccountDone<void> next) { api_.confirmTotp(token, code, std::move(next)); },
                std::move(done));
}

void AccountSession::unattendedEntries(AccountDone<QList<UnattendedEntry>> done) {
  guarded<QList<UnattendedEntry>>([this](QString token, auto next) { api_.unattendedEntries(token, std::move(next)); },
                                  std::move(done));
}

void AccountSession::deleteUnattendedEntries(QString code, std::optional<QStringList> ids, AccountDone<qint64> done) {
  guarded<qint64>([this, code, ids](QString token, AccountDone<qint64> next) {
    api_.deleteUnattendedEntries(token, code, ids, std::move(next));
  }, std::move(done));
}

void AccountSession::disownUnattendedEntry(QString entryId, AccountDone<void> done) {
  guarded<void>([this, entryId](QString token, AccountDone<void> next) {
    api_.disownUnattendedEntry(token, entryId, std::move(next));
  }, std::move(done));
}

void AccountSession::reportUnattendedEntry(QString entryId, QString report, AccountDone<void> done) {
  guarded<void>([this, entryId, report](QString token, AccountDone<void> next) {
    api_.reportUnattendedEntry(token, entryId, report, std::move(next));
  }, std::move(done));
}

void AccountSession::staffBadge(QString joinId, std::move_only_function<void(std::optional<QString>)> done) {
  if (!info_ || !info_->isStaff) return done(std::nullopt);
  guarded<QString>([this, joinId](QString token, AccountDone<QString> next) {
    api_.staffBadge(token, joinId, std::move(next));
  }, [done = std::move(done)](AccountResult<QString> badge) mutable {
    done(badge ? std::optional<QString>(std::move(*badge)) : std::nullopt);
  });
}

QString AccountSession::shownName() const { return info_ ? shown_name(*info_) : QString(); }

QString AccountSession::photoUrl() const { return photo_ ? round_photo_url(*photo_) : QString(); }

void AccountSession::refreshInfo() {
  loadInfo([](AccountResult<AccountInfo> info) {
    if (!info) qInfo().noquote() << "account details not loaded: " + failureText(info.error());
  });
}

void AccountSession::answerHeardFrom(QString answer) {
  heardFromPending_ = false;
  emit changed();
  guarded<void>([this, answer](QString token, AccountDone<void> next) { api_.setHeardFrom(token, answer, std::move(next)); },
                [](AccountResult<void> sent) {
                  if (!sent)
                    qInfo().noquote() << "heard-from not sent: " +
                                             accountErrorCode(sent.error()).value_or(failureText(sent.error()));
                });
}

}  // namespace varno::app
