#include "transport/quic_tls.h"

#include <gnutls/crypto.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <ctime>
#include <memory>
#include <utility>

namespace varno::transport::quic_detail {
namespace {

// TLS 1.3 only, with the ciphers and groups that QUIC's packet protection supports.
constexpr const char* kPriority =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-CCM:"
    "-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:+GROUP-SECP384R1:+GROUP-SECP521R1:%DISABLE_TLS13_COMPAT_MODE";

wire::IoError tls_error(const char* what, int code) {
  return {wire::IoErrorKind::Other, std::string(what) + ": " + gnutls_strerror(code)};
}

struct PrivkeyDeleter {
  void operator()(gnutls_x509_privkey_t k) const noexcept { gnutls_x509_privkey_deinit(k); }
};
struct CrtDeleter {
  void operator()(gnutls_x509_crt_t c) const noexcept { gnutls_x509_crt_deinit(c); }
};
struct CredentialsDeleter {
  void operator()(gnutls_certificate_credentials_t c) const noexcept { gnutls_certificate_free_credentials(c); }
};
using Credentials = std::unique_ptr<std::remove_pointer_t<gnutls_certificate_credentials_t>, CredentialsDeleter>;

// The client judges no certificate: any chain, for any name, at any time. GnuTLS still checks the server's
// handshake signature against the key of the certificate it sent, so the server must hold that key.
int accept_any_certificate(gnutls_session_t) { return 0; }

wire::IoResult<Credentials> self_signed_credentials(const QuicSettings& settings) {
  gnutls_x509_privkey_t raw_key = nullptr;
  if (int rc = gnutls_x509_privkey_init(&raw_key); rc < 0) return std::unexpected(tls_error("key", rc));
  const std::unique_ptr<std::remove_pointer_t<gnutls_x509_privkey_t>, PrivkeyDeleter> key(raw_key);
  if (int rc =
          gnutls_x509_privkey_generate(key.get(), GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
      rc < 0)
    return std::unexpected(tls_error("key generation", rc));

  gnutls_x509_crt_t raw_crt = nullptr;
  if (int rc = gnutls_x509_crt_init(&raw_crt); rc < 0) return std::unexpected(tls_error("certificate", rc));
  const std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CrtDeleter> crt(raw_crt);

  unsigned char serial[16];
  gnutls_rnd(GNUTLS_RND_NONCE, serial, sizeof serial);
  serial[0] &= 0x7f;  // a positive number
  const std::time_t now = std::time(nullptr);
  const auto& name = settings.certificate_name;
  int rc = gnutls_x509_crt_set_version(crt.get(), 3);
  if (rc >= 0) rc = gnutls_x509_crt_set_serial(crt.get(), serial, sizeof serial);
  if (rc >= 0) rc = gnutls_x509_crt_set_activation_time(crt.get(), now + settings.certificate_valid_from.count());
  if (rc >= 0) rc = gnutls_x509_crt_set_expiration_time(crt.get(), now + settings.certificate_valid_until.count());
  if (rc >= 0)
    rc = gnutls_x509_crt_set_dn_by_oid(crt.get(), GNUTLS_OID_X520_COMMON_NAME, 0, name.data(),
                                       static_cast<unsigned>(name.size()));
  if (rc >= 0)
    rc = gnutls_x509_crt_set_subject_alt_name(crt.get(), GNUTLS_SAN_DNSNAME, name.data(),
                                              static_cast<unsigned>(name.size()), GNUTLS_FSAN_SET);
  if (rc >= 0) rc = gnutls_x509_crt_set_key(crt.get(), key.get());
  if (rc >= 0) rc = gnutls_x509_crt_sign2(crt.get(), crt.get(), key.get(), GNUTLS_DIG_SHA256, 0);
  if (rc < 0) return std::unexpected(tls_error("self-signed certificate", rc));

  gnutls_certificate_credentials_t raw = nullptr;
  if (rc = gnutls_certificate_allocate_credentials(&raw); rc < 0) return std::unexpected(tls_error("credentials", rc));
  Credentials credentials(raw);
  gnutls_x509_crt_t chain[] = {crt.get()};
  if (rc = gnutls_certificate_set_x509_key(credentials.get(), chain, 1, key.get()); rc < 0)
    return std::unexpected(tls_error("credentials", rc));
  return credentials;
}

}  // namespace

wire::IoResult<TlsContext> TlsContext::make(const QuicSettings& settings) {
  auto server = self_signed_credentials(settings);
  if (!server) return std::unexpected(server.error());
  gnutls_certificate_credentials_t raw = nullptr;
  if (int rc = gnutls_certificate_allocate_credentials(&raw); rc < 0)
    return std::unexpected(tls_error("credentials", rc));
  Credentials client(raw);
  gnutls_certificate_set_verify_function(client.get(), accept_any_certificate);
  return TlsContext(server->release(), client.release(), settings.alpn, settings.server_name);
}

TlsContext::TlsContext(gnutls_certificate_credentials_t server, gnutls_certificate_credentials_t client,
                       std::string alpn, std::string server_name)
    : server_(server), client_(client), alpn_(std::move(alpn)), server_name_(std::move(server_name)) {}

TlsContext::TlsContext(TlsContext&& other) noexcept
    : server_(std::exchange(other.server_, nullptr)),
      client_(std::exchange(other.client_, nullptr)),
      alpn_(std::move(other.alpn_)),
      server_name_(std::move(other.server_name_)) {}

TlsContext::~TlsContext() {
  if (server_) gnutls_certificate_free_credentials(server_);
  if (client_) gnutls_certificate_free_credentials(client_);
}

wire::IoResult<TlsSession> TlsContext::session(unsigned flags, gnutls_certificate_credentials_t credentials,
                                               ngtcp2_crypto_conn_ref* ref) const {
  gnutls_session_t raw = nullptr;
  if (int rc = gnutls_init(&raw, flags | GNUTLS_NO_END_OF_EARLY_DATA); rc < 0)
    return std::unexpected(tls_error("tls session", rc));
  TlsSession session(raw);
  const bool server = (flags & GNUTLS_SERVER) != 0;
  if (server ? ngtcp2_crypto_gnutls_configure_server_session(raw) != 0
             : ngtcp2_crypto_gnutls_configure_client_session(raw) != 0)
    return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "cannot set up tls for quic"});
  if (int rc = gnutls_priority_set_direct(raw, kPriority, nullptr); rc < 0)
    return std::unexpected(tls_error("tls priority", rc));
  gnutls_session_set_ptr(raw, ref);
  if (int rc = gnutls_credentials_set(raw, GNUTLS_CRD_CERTIFICATE, credentials); rc < 0)
    return std::unexpected(tls_error("tls credentials", rc));
  gnutls_datum_t protocol{reinterpret_cast<unsigned char*>(const_cast<char*>(alpn_.data())),
                          static_cast<unsigned>(alpn_.size())};
  if (int rc = gnutls_alpn_set_protocols(raw, &protocol, 1, GNUTLS_ALPN_MANDATORY); rc < 0)
    return std::unexpected(tls_error("tls alpn", rc));
  if (!server) {
    if (int rc = gnutls_server_name_set(raw, GNUTLS_NAME_DNS, server_name_.data(), server_name_.size()); rc < 0)
      return std::unexpected(tls_error("tls server name", rc));
  }
  return session;
}

wire::IoResult<TlsSession> TlsContext::server_session(ngtcp2_crypto_conn_ref* ref) const {
  return session(GNUTLS_SERVER, server_, ref);
}

wire::IoResult<TlsSession> TlsContext::client_session(ngtcp2_crypto_conn_ref* ref) const {
  return session(GNUTLS_CLIENT, client_, ref);
}

bool TlsContext::alpn_agreed(gnutls_session_t session) const {
  gnutls_datum_t selected{};
  if (gnutls_alpn_get_selected_protocol(session, &selected) != 0) return false;
  return std::string_view(reinterpret_cast<const char*>(selected.data), selected.size) == alpn_;
}

}  // namespace varno::transport::quic_detail
