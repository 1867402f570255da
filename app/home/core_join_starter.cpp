#include "home/core_join_starter.h"

#include <QDebug>

#include "api_client.h"
#include "calllayer/session_starts.h"
#include "viewer/core_joining.h"

namespace varno::app {

namespace {

// The join's handle, the sharer's refusal or the broken call.
auto joined(JoinDone<std::shared_ptr<JoiningHandle>> done) {
  return [done = std::move(done)](Outcome<JoinHandleImpl, api::ShareFailure> outcome) mutable {
    if (outcome) return done(std::make_shared<CoreJoining>(std::move(*outcome)));
    if (const auto* failure = std::get_if<api::ShareFailure>(&outcome.error()))
      return done(std::unexpected(JoinFailure(*failure)));
    const QString text = QString::fromStdString(std::get<CallLayerPanic>(outcome.error()).text);
    done(std::unexpected(JoinFailure(BrokenCall{text})));
  };
}

std::vector<std::uint8_t> keyBytesOf(const QByteArray& data) { return {data.begin(), data.end()}; }

}  // namespace

void CoreJoinStarter::startJoin(const QString& code_or_link, const QString& access_token,
                                JoinDone<std::shared_ptr<JoiningHandle>> done) {
  const std::string version = api_.thisDevice(QString()).app_version;
  varno::app::startJoin(access_token.toStdString(), version, code_or_link.toStdString(), joined(std::move(done)));
}

void CoreJoinStarter::startJoinOwnDevice(const QString& device_id, const QString& access_token,
                                         const QByteArray& private_key, const QByteArray& peer_public_key,
                                         JoinDone<std::shared_ptr<JoiningHandle>> done) {
  const std::string version = api_.thisDevice(QString()).app_version;
  varno::app::startJoinOwnDevice(access_token.toStdString(), version, device_id.toStdString(), keyBytesOf(private_key),
                                 keyBytesOf(peer_public_key), joined(std::move(done)));
}

}  // namespace varno::app
