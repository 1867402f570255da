#include "update/installer_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "host/testing/pipe_test_server.h"
#include "update/testing/update_test_keys.h"
#include "update/update_install.h"

namespace varno::update {
namespace {

namespace fs = std::filesystem;

TEST(InstallerCheck, AgainstTheFeedsValues) {
  host::test_support::TempFolder temp;
  const test::SigningKey key;
  const test::SigningKey other_key;
  const std::string body = "#!/bin/sh\n# VARNO-INSTALLER-VERSION=1.0.5\nexit 0\n";
  const fs::path file = fs::path(temp.path()) / "installer";
  std::ofstream(file, std::ios::binary) << body;
  const fs::path longer = fs::path(temp.path()) / "longer";
  std::ofstream(longer, std::ios::binary) << body << 'x';
  const fs::path fifo = fs::path(temp.path()) / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const std::string digest = test::sha256_hex(wire::as_bytes(body));
  std::string upper = digest;
  std::ranges::transform(upper, upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  const std::string signature = key.sign(wire::as_bytes(body));
  std::string unpadded = signature;
  while (unpadded.back() == '=') unpadded.pop_back();

  struct Case {
    const char* name;
    std::string key;
    fs::path path;
    std::uint64_t size;
    std::string sha256;
    std::string signature;
    InstallerCheck check;
  };
  const std::uint64_t size = body.size();
  const std::string k = key.public_text();
  for (const auto& c : {
           Case{"as announced", k, file, size, digest, signature, InstallerCheck::ok},
           Case{"digest in capitals", k, file, size, upper, signature, InstallerCheck::ok},
           Case{"signature with blanks and a line end", k, file, size, digest, " " + signature + "\n",
                InstallerCheck::ok},
           Case{"digest with a trailing blank", k, file, size, digest + " ", signature, InstallerCheck::wrong_digest},
           Case{"digest of something else", k, file, size, test::sha256_hex(wire::as_bytes("x")), signature,
                InstallerCheck::wrong_digest},
           Case{"signature without padding", k, file, size, digest, unpadded, InstallerCheck::bad_signature},
           Case{"signature by another key", k, file, size, digest, other_key.sign(wire::as_bytes(body)),
                InstallerCheck::bad_signature},
           Case{"signature of another file", k, file, size, digest, key.sign(wire::as_bytes("other")),
                InstallerCheck::bad_signature},
           Case{"one byte more than announced", k, longer, size, digest, signature, InstallerCheck::wrong_size},
           Case{"size announced wrong", k, file, size - 1, digest, signature, InstallerCheck::wrong_size},
           Case{"missing file", k, fs::path(temp.path()) / "missing", size, digest, signature,
                InstallerCheck::unreadable},
           Case{"no path", k, {}, 0, {}, {}, InstallerCheck::unreadable},
           Case{"a FIFO is not read", k, fifo, size, digest, signature, InstallerCheck::unreadable},
           Case{"a folder", k, fs::path(temp.path()), size, digest, signature, InstallerCheck::unreadable},
           Case{"key of 31 bytes", wire::encode_base64(wire::Bytes(31, 1)), file, size, digest, signature,
                InstallerCheck::bad_key},
           Case{"key not base64", "not a key", file, size, digest, signature, InstallerCheck::bad_key},
       }) {
    SCOPED_TRACE(c.name);
    const auto checked = check_installer(c.key, c.path, c.size, c.sha256, c.signature);
    EXPECT_EQ(checked.check, c.check);
    if (c.check == InstallerCheck::ok) {
      EXPECT_EQ(wire::as_text(checked.bytes), body);
    }
  }
}

TEST(InstallerCheck, VersionFromTheStamp) {
  const std::string script = "#!/bin/sh\nexit 0\n";
  struct Case {
    const char* name;
    std::string file;
    std::optional<Version> version;
  };
  std::string two_lines = test::stamped(script, "1.0.5");
  for (const auto& c : std::vector<Case>{
           {"three numbers", test::stamped(script, "1.0.5"), Version{1, 0, 5}},
           {"four numbers", test::stamped(std::string("\x7f" "ELF\0\0", 6), "2.10.300.7"), Version{2, 10, 300}},
           {"two numbers", test::stamped(script, "1.0"), std::nullopt},
           {"five numbers", test::stamped(script, "1.0.5.1.1"), std::nullopt},
           {"above 16 bits", test::stamped(script, "1.0.65536"), std::nullopt},
           {"a sign", test::stamped(script, "1.+0.5"), std::nullopt},
           {"empty", test::stamped(script, ""), std::nullopt},
           {"no stamp", script + "FileVersion=1.0.5\n", std::nullopt},
           {"info longer than the file", [&] {
              std::string f = test::stamped(script, "1.0.5");
              f[f.size() - 76 + 3] = '\x7f';
              return f;
            }(), std::nullopt},
           {"stamp alone", test::stamped("", "3.0.0"), Version{3, 0, 0}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(installer_version(wire::as_bytes(c.file)), c.version);
  }
}

TEST(InstallerCheck, NewerThanTheRunningVersion) {
  struct Case {
    Version version;
    const char* text;
    bool newer;
  };
  for (const auto& c : {Case{{1, 0, 4}, "1.0.4", false}, Case{{1, 0, 3}, "1.0.4", false},
                        Case{{0, 9, 9}, "1.0.4", false}, Case{{1, 0, 5}, "1.0.4", true},
                        Case{{1, 1, 0}, "1.0.4", true}, Case{{2, 0, 0}, "1.0.4", true},
                        Case{{1, 0, 5}, "+1.0.4", true}, Case{{1, 0, 5}, "1.0.4.7", true},
                        Case{{1, 0, 5}, "1.0", false}, Case{{1, 0, 5}, "1.0.x", false},
                        Case{{1, 0, 5}, "1.0.65536", false}, Case{{1, 0, 5}, "1..4", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(version_is_newer(c.version, c.text), c.newer);
  }
}

TEST(InstallerCheck, UpdatesCanBeCheckedWithAUsableKey) {
  EXPECT_TRUE(updates_can_be_checked(built_in_update_key()));
  EXPECT_EQ(built_in_update_key().size(), 44u);
  EXPECT_TRUE(updates_can_be_checked(test::SigningKey().public_text()));
  EXPECT_FALSE(updates_can_be_checked(""));
  EXPECT_FALSE(updates_can_be_checked(wire::encode_base64(wire::Bytes(33, 0))));
}

}  // namespace
}  // namespace varno::update
