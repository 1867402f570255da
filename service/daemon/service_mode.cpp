#include "daemon/service_mode.h"

#include <pthread.h>
#include <signal.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <thread>

#include "daemon/secure_attention.h"
#include "daemon/service.h"
#include "daemon/socket_server.h"

namespace varno::service::inline daemon {

int run_service(ServiceSettings settings) {
  // A unit of type notify is given this socket; a program started any other way is not the service.
  if (!std::getenv("NOTIFY_SOCKET")) return 1;

  // The stop signals are taken by one thread of ours; every thread started later inherits the mask.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
  if (pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0) return 1;
  StopSignal stop;
  std::thread signals([&] {
    int which = 0;
    sigwait(&stops, &which);
    stop.raise();
  });
  const auto end = [&](int code) {
    if (!stop.raised()) pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    return code;
  };

  if (sd_notify(0, "READY=1") <= 0) return end(1);
  Service service(ServiceSetup{.settings = settings,
                               .sessions = logind_sessions(),
                               .press_ctrl_alt_del = [program = settings.program](const SessionInfo& session) {
                                 return press_ctrl_alt_del(session, program);
                               }});
  (void)service.relaunch_after_update();
  if (auto socket = ServiceSocket::create(settings.socket_path())) serve_socket(service, *socket, stop);
  (void)sd_notify(0, "STOPPING=1");
  return end(0);
}

}  // namespace varno::service::daemon
