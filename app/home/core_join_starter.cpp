#include "home/core_join_starter.h"

#include <QDebug>

#include "api_client.h"
#include "calllayer/session_starts.h"
#include "viewer/core_joining.h"

namespace varno::app {

void CoreJoinStarter::startJoin(const QString& code_or_link, JoinDone<std::shared_ptr<JoiningHandle>> done) {
  const std::string version = api_.thisDevice(QString()).app_version;
  varno::app::startJoin("", version, code_or_link.toStdString(),
                        [done = std::move(done)](Outcome<JoinHandleImpl, api::ShareFailure> outcome) mutable {
                          if (outcome) return done(std::make_shared<CoreJoining>(std::move(*outcome)));
                          if (const auto* failure = std::get_if<api::ShareFailure>(&outcome.error()))
                            return done(std::unexpected(JoinFailure(*failure)));
                          const QString text = QString::fromStdString(std::get<CallLayerPanic>(outcome.error()).text);
                          done(std::unexpected(JoinFailure(BrokenCall{text})));
                        });
}

}  // namespace varno::app
