#include "transport/local_only.h"

#include <gtest/gtest.h>

#include <string>

namespace varno::transport {
namespace {

using enum AddressScope;

struct Case {
  const char* text;
  AddressScope scope;
};

AddressScope scope_of(const char* text) {
  const auto address = parse_ip_address(text);
  EXPECT_TRUE(address.has_value());
  return address ? classify_address(*address) : other;
}

TEST(ClassifyAddress, Ipv4RangesAndTheirEdges) {
  const Case cases[] = {
      {"0.0.0.0", unusable},          {"0.0.0.1", other},
      {"0.1.2.3", other},             {"255.255.255.255", unusable},
      {"255.255.255.254", other},     {"223.255.255.255", other},
      {"224.0.0.0", unusable},        {"224.0.0.1", unusable},
      {"239.255.255.250", unusable},  {"239.255.255.255", unusable},
      {"240.0.0.0", other},           {"240.0.0.1", other},
      {"9.255.255.255", other},       {"10.0.0.0", local},
      {"10.1.2.3", local},            {"10.255.255.255", local},
      {"11.0.0.0", other},            {"126.255.255.255", other},
      {"127.0.0.0", local},           {"127.0.0.1", local},
      {"127.255.255.255", local},     {"128.0.0.0", other},
      {"100.63.255.255", other},      {"100.64.0.0", local},
      {"100.127.0.1", local},         {"100.127.255.255", local},
      {"100.128.0.0", other},         {"100.128.0.1", other},
      {"169.253.255.255", other},     {"169.254.0.0", local},
      {"169.254.1.1", local},         {"169.254.255.255", local},
      {"169.255.0.0", other},         {"172.15.255.255", other},
      {"172.16.0.0", local},          {"172.31.255.255", local},
      {"172.32.0.0", other},          {"172.32.0.1", other},
      {"192.167.255.255", other},     {"192.168.0.0", local},
      {"192.168.0.10", local},        {"192.168.255.255", local},
      {"192.169.0.0", other},         {"192.169.0.1", other},
      {"203.0.113.7", other},         {"8.8.8.8", other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scope_of(c.text), c.scope);
  }
}

TEST(ClassifyAddress, Ipv6RangesAndTheirEdges) {
  const Case cases[] = {
      {"::", unusable},
      {"::1", local},
      {"::2", other},
      {"::1:0", other},
      {"1::1", other},
      {"ff00::", unusable},
      {"ff02::1", unusable},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", unusable},
      {"feff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", other},
      {"fe7f:ffff:ffff:ffff:ffff:ffff:ffff:ffff", other},
      {"fe80::", local},
      {"fe80::1", local},
      {"febf::1", local},
      {"febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", local},
      {"fec0::", other},
      {"fec0::1", other},
      {"fbff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", other},
      {"fc00::", local},
      {"fc00::1", local},
      {"fd00::1", local},
      {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", local},
      {"fe00::1", other},
      {"2001:db8::1", other},
      {"FE80::1", local},
      // IPv4-mapped addresses take the scope of the embedded IPv4 address.
      {"::ffff:192.168.1.1", local},
      {"::ffff:c0a8:101", local},
      {"::ffff:127.0.0.1", local},
      {"::ffff:100.64.0.1", local},
      {"::ffff:203.0.113.7", other},
      {"::ffff:0.0.0.0", unusable},
      {"::ffff:255.255.255.255", unusable},
      {"::ffff:224.0.0.1", unusable},
      // Near misses of the mapped prefix, and the IPv4-compatible and translated forms, are plain IPv6.
      {"::fffe:192.168.1.1", other},
      {"1::ffff:192.168.1.1", other},
      {"::ffff:0:192.168.1.1", other},
      {"::192.168.1.1", other},
      {"::0.0.0.1", local},
      {"::0.0.0.0", unusable},
      {"64:ff9b::192.168.1.1", other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scope_of(c.text), c.scope);
  }
}

TEST(IsLocalAddress, TextForms) {
  struct TextCase {
    const char* name;
    std::string text;
    std::optional<AddressScope> scope;
  };
  const TextCase cases[] = {
      {"plain", "192.168.1.10", local},
      {"bracketed ipv6 with spaces", " [::1] ", local},
      {"line break and tab", "\t10.0.0.1\r\n", local},
      {"unicode spaces", "\xC2\xA0" "fd00::1" "\xE3\x80\x80", local},
      {"bracketed ipv4", "[100.64.0.1]", local},
      {"bracketed public", "[2001:db8::1]", other},
      {"unusable", "ff02::1", unusable},
      {"mapped", "::ffff:203.0.113.7", other},
      {"open bracket only", "[::1", std::nullopt},
      {"close bracket only", "::1]", std::nullopt},
      {"empty brackets", "[]", std::nullopt},
      {"lone bracket", "[", std::nullopt},
      {"two pairs of brackets", "[[::1]]", std::nullopt},
      {"space inside brackets", "[ ::1 ]", std::nullopt},
      {"empty", "", std::nullopt},
      {"only spaces", "  \n", std::nullopt},
      {"with port", "192.168.1.10:5900", std::nullopt},
      {"bracketed with port", "[::1]:5900", std::nullopt},
      {"with prefix length", "10.0.0.0/8", std::nullopt},
      {"with zone", "fe80::1%eth0", std::nullopt},
      {"host name", "printer.local", std::nullopt},
      {"three parts", "10.0.1", std::nullopt},
      {"five parts", "10.0.0.1.5", std::nullopt},
      {"part above 255", "10.0.0.256", std::nullopt},
      {"leading zero", "010.0.0.1", std::nullopt},
      {"hexadecimal ipv4", "0x0a.0.0.1", std::nullopt},
      {"nine groups", "1:2:3:4:5:6:7:8:9", std::nullopt},
      {"two double colons", "1::2::3", std::nullopt},
      {"embedded nul", std::string("10.0.0.1\0.example", 17), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_local_address(c.text), c.scope);
  }
}

}  // namespace
}  // namespace varno::transport
