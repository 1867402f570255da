// Arbitrary bytes as an answer of the account service: the first two bytes pick the status, the rest is the body.
// A failure always names its code; a success's value goes through every record reader, and through the list
// readers element by element, each of which reads it or says why not.
#include "account/account_records.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno::app;

void require(bool ok, const char* what) {
  if (!ok) varno::wire::fail_fast(what);
}

template <class T>
void read(const Read<T>& record) {
  require(record || !record.error().isEmpty(), "a record was refused without a reason");
}

void readAll(const Json& value) {
  read(readTokenPair(value));
  read(readAccountInfo(value));
  read(readMyDevice(value));
  read(readUnattendedEntry(value));
  read(readTotpEnrolment(value));
  read(readOtpChallenge(value));
  read(readBrowserStart(value));
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    (void)readIsoTime(text);
    (void)readBase64(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int status = 100 + ((data[0] << 8 | data[1]) % 500);
  const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  const auto answer = readAnswer(status, body);
  if (!answer) {
    const auto code = accountErrorCode(answer.error());
    require(code && !code->isEmpty(), "a failed answer names no code");
    return 0;
  }
  require(status >= 200 && status <= 299, "an answer with an error status reads as a success");
  if (!*answer) return 0;
  const Json& value = **answer;
  readAll(value);
  if (value.is_array() || value.is_object())
    for (const Json& element : value) readAll(element);
  return 0;
}
