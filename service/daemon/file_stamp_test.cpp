// The maker's stamp: its signature found by its place alone, then its version and description.
#include "daemon/file_stamp.h"

#include <gtest/gtest.h>

#include "access-token/testing/test_signer.h"

namespace varno::service {
namespace {

TEST(FileStamp, SignatureCoversEveryByteBeforeIt) {
  const access_token::TestSigner maker, other;
  const auto sign = [&](wire::ByteView b) { return maker.sign(wire::as_text(b)); };
  using namespace std::string_view_literals;
  const wire::Bytes file =
      with_stamp(wire::as_bytes("program"), "FileVersion=1.2.3.4\nFileDescription=VarNo Setup  \0\0\n"sv, sign);
  ASSERT_TRUE(read_stamp(file));
  EXPECT_EQ(read_stamp(file)->description, "VarNo Setup");
  EXPECT_TRUE(stamp_signed_by(file, maker.public_key()));
  EXPECT_FALSE(stamp_signed_by(file, other.public_key()));
  for (std::size_t i : {std::size_t{0}, file.size() - 70, file.size() - 1}) {
    wire::Bytes changed = file;
    changed[i] ^= 1;
    EXPECT_FALSE(stamp_signed_by(changed, maker.public_key())) << i;
  }
  wire::Bytes longer = file;
  longer.push_back(0);
  EXPECT_FALSE(stamp_signed_by(longer, maker.public_key()));
  EXPECT_FALSE(stamp_signed_by(wire::Bytes(10, 0), maker.public_key()));
}

TEST(FileStamp, VersionAndDescriptionAreRead) {
  const access_token::TestSigner maker;
  const auto sign = [&](wire::ByteView b) { return maker.sign(wire::as_text(b)); };
  struct Case {
    const char* info;
    std::optional<FileVersion> version;
    std::string description;
  };
  for (const auto& c : {Case{"FileVersion=2.0.0\nFileDescription=VarNo Setup\n", FileVersion{2, 0, 0}, "VarNo Setup"},
                        Case{"FileDescription=VarNo Setup \nFileVersion=1.10.0.9", FileVersion{1, 10, 0}, "VarNo Setup"},
                        Case{"FileVersion=1.65536.0\nFileDescription=x\n", std::nullopt, ""},
                        Case{"FileVersion=1.2\nFileDescription=x\n", std::nullopt, ""},
                        Case{"FileVersion=1.2.3.4.5\nFileDescription=x\n", std::nullopt, ""},
                        Case{"FileVersion=1.2.3\n", std::nullopt, ""}}) {
    SCOPED_TRACE(c.info);
    const auto stamp = read_stamp(with_stamp(wire::as_bytes("x"), c.info, sign));
    ASSERT_EQ(stamp.has_value(), c.version.has_value());
    if (!stamp) continue;
    EXPECT_EQ(stamp->version, *c.version);
    EXPECT_EQ(stamp->description, c.description);
  }
  // Numbers, not text: 1.10.0 is newer than 1.9.9; the fourth number does not count.
  EXPECT_GT((FileVersion{1, 10, 0}), (FileVersion{1, 9, 9}));
  EXPECT_FALSE(
      read_stamp(wire::as_bytes("no stamp at all, just a program of some length..................................")));
}

}  // namespace
}  // namespace varno::service
