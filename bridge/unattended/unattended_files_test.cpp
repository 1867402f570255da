#include "unattended/unattended_files.h"

#include <gtest/gtest.h>

namespace varno::unattended {
namespace {

TEST(UnattendedFiles, Record) {
  const UnattendedRecord record{"$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA", 5, 1700000060};
  const std::string text = record_text(record);
  EXPECT_EQ(text, "varno-unattended/3\n$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA\n5\n1700000060");
  EXPECT_EQ(parse_record(text), record);

  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"final line feed", "varno-unattended/3\nh\n0\n0\n", true},
      {"carriage returns", "varno-unattended/3\r\nh\r\n+7\r\n0", true},
      {"empty hash line", "varno-unattended/3\n\n0\n0", true},
      {"two final line feeds", "varno-unattended/3\nh\n0\n0\n\n", false},
      {"fifth line", "varno-unattended/3\nh\n0\n0\nx", false},
      {"empty count", "varno-unattended/3\nh\n\n0", false},
      {"plus alone", "varno-unattended/3\nh\n+\n0", false},
      {"negative", "varno-unattended/3\nh\n-1\n0", false},
      {"count beyond 32 bits", "varno-unattended/3\nh\n4294967296\n0", false},
      {"blank in number", "varno-unattended/3\nh\n 1\n0", false},
      {"older tag", "varno-unattended/2\nh\n0\n0", false},
      {"three lines", "varno-unattended/3\nh\n0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_record(c.text).has_value(), c.valid);
  }
  EXPECT_EQ(parse_record("varno-unattended/3\nh\n4294967295\n18446744073709551615")->locked_until,
            18446744073709551615u);

  EXPECT_TRUE(is_outdated_record("varno-unattended/2\nanything"));
  EXPECT_TRUE(is_outdated_record("varno-unattended/1\r\n"));
  EXPECT_FALSE(is_outdated_record("varno-unattended/4\nx"));
  EXPECT_FALSE(is_outdated_record("varno-unattended/22"));
  EXPECT_FALSE(is_outdated_record(""));
}

TEST(UnattendedFiles, UsedTickets) {
  const UsedTickets read = parse_used_tickets("b 20\nno-blank\na id 10\r\nc x\nb +30\nd 18446744073709551616\n");
  EXPECT_EQ(read, (UsedTickets{{"a id", 10}, {"b", 30}}));
  EXPECT_EQ(used_tickets_text({{"b", 5}, {"a", 9}, {"a b", 7}}), "a 9\na b 7\nb 5");
  EXPECT_EQ(used_tickets_text({}), "");
  EXPECT_EQ(parse_used_tickets(used_tickets_text(read)), read);
}

}  // namespace
}  // namespace varno::unattended
