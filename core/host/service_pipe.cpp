#include "host/service_pipe.h"

#include <array>
#include <fstream>
#include <optional>

namespace varno::host {
namespace {

std::optional<std::uint8_t> read_answer(platform::PipeStream& pipe) {
  std::array<std::uint8_t, 1> answer{};
  auto n = pipe.read_some(answer);
  if (!n || *n != 1) return std::nullopt;
  return answer[0];
}

}  // namespace

int ask_service_trust(const platform::PipePlaces& places) {
  auto pipe = platform::open_service_pipe(places);
  if (!pipe) return 0;
  const wire::Bytes command = {3};
  if (!pipe->write_all(command)) return 1;
  return read_answer(*pipe) == 1 ? 2 : 1;
}

bool start_helper_through_service(const platform::PipePlaces& places, std::string_view token) {
  auto pipe = platform::open_service_pipe(places);
  if (!pipe) return false;
  wire::Bytes request = {1};
  request.insert(request.end(), token.begin(), token.end());
  return pipe->write_all(request) && read_answer(*pipe) == 1;
}

bool install_update_through_service(const platform::PipePlaces& places, const std::filesystem::path& installer) {
  std::ifstream file(installer, std::ios::binary);
  if (!file) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(installer, ec);
  if (ec || size < 1 || size > platform::max_installer_bytes) return false;
  auto pipe = platform::open_service_pipe(places);
  if (!pipe) return false;
  wire::Bytes head = {4};
  for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  if (!pipe->write_all(head)) return false;
  std::array<std::uint8_t, 8192> buffer{};
  std::uint64_t sent = 0;
  while (sent < size) {
    file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(file.gcount());
    if (n == 0) break;
    if (!pipe->write_all(wire::ByteView(buffer.data(), n))) return false;
    sent += n;
  }
  // A file that grew or shrank since its size was read is not what the service was told to expect.
  if (sent != size || file.peek() != std::char_traits<char>::eof()) return false;
  return read_answer(*pipe) == 1;
}

}  // namespace varno::host
