#pragma once
// A signing key of the tests' own, standing in for the account service, and the tokens it mints.
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "access-token/access_token.h"

namespace varno::access_token {

// The encoded form of the one accepted header.
inline constexpr std::string_view good_header = "eyJhbGciOiJFZERTQSIsInR5cCI6IkpXVCJ9";

class TestSigner {
 public:
  TestSigner();

  [[nodiscard]] VerifyingKey public_key() const;
  [[nodiscard]] std::string public_key_text() const;
  [[nodiscard]] wire::Bytes sign(std::string_view message) const;

  // header "." payload "." signature, with the header segment and payload text as given.
  [[nodiscard]] std::string mint_with_header(std::string_view header_segment, std::string_view payload_json) const;
  [[nodiscard]] std::string mint(std::string_view payload_json) const {
    return mint_with_header(good_header, payload_json);
  }
  // Signs header "." payload_segment as they stand, for payload segments that are not canonical base64url.
  [[nodiscard]] std::string mint_raw(std::string_view payload_segment) const;

 private:
  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace varno::access_token
