#pragma once
// TLS 1.3 for QUIC on GnuTLS: the endpoint's self-signed certificate, and the server and client sessions that
// ngtcp2's crypto layer drives. TLS here only yields QUIC's transport keys; the peer is recognised one layer
// up, by records that only the paired peer can seal.
#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <memory>
#include <string>
#include <type_traits>

#include "wire/io_error.h"
#include "transport/quic_settings.h"

namespace varno::transport::quic_detail {

struct TlsSessionDeleter {
  void operator()(gnutls_session_t session) const noexcept { gnutls_deinit(session); }
};
using TlsSession = std::unique_ptr<std::remove_pointer_t<gnutls_session_t>, TlsSessionDeleter>;

class TlsContext {
 public:
  [[nodiscard]] static wire::IoResult<TlsContext> make(const QuicSettings& settings);
  // Takes over both credentials: the server's certificate and key, and the client's, which judges no
  // certificate.
  TlsContext(gnutls_certificate_credentials_t server, gnutls_certificate_credentials_t client, std::string alpn,
             std::string server_name);
  TlsContext(TlsContext&& other) noexcept;
  TlsContext& operator=(TlsContext&&) = delete;
  ~TlsContext();

  // Sessions configured for QUIC; ref leads GnuTLS's callbacks back to the connection.
  [[nodiscard]] wire::IoResult<TlsSession> server_session(ngtcp2_crypto_conn_ref* ref) const;
  [[nodiscard]] wire::IoResult<TlsSession> client_session(ngtcp2_crypto_conn_ref* ref) const;
  // True when the handshake settled on our application protocol.
  [[nodiscard]] bool alpn_agreed(gnutls_session_t session) const;

 private:
  [[nodiscard]] wire::IoResult<TlsSession> session(unsigned flags, gnutls_certificate_credentials_t credentials,
                                                   ngtcp2_crypto_conn_ref* ref) const;

  gnutls_certificate_credentials_t server_ = nullptr;
  gnutls_certificate_credentials_t client_ = nullptr;
  std::string alpn_;
  std::string server_name_;
};

}  // namespace varno::transport::quic_detail
