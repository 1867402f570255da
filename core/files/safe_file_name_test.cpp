#include "files/safe_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace varno::files {
namespace {

std::string letters(std::size_t n) { return std::string(n, 'a'); }

TEST(SafeFileName, MakesOfferedNamesSafe) {
  struct Case {
    std::string offered, safe;
  };
  const Case cases[] = {
      {"a/b/c.txt", "c.txt"},
      {"C:\\docs\\x.doc", "x.doc"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\bin\\evil.sh", "evil.sh"},
      {"dir/", "file"},
      {"", "file"},
      {". .. . .", "file"},
      {" .hidden.txt. ", "hidden.txt"},
      {"..", "file"},
      {"con", "_con"},
      {"Con.txt", "_Con.txt"},
      {"com1 .log", "_com1 .log"},
      {"lpt9", "_lpt9"},
      {"COM10.txt", "COM10.txt"},
      {"LPT0", "LPT0"},
      {"a<b>:c", "a_b__c"},
      {"q?\"|*", "q____"},
      {"tab\there", "tab_here"},
      {"next\xC2\x85line", "next_line"},
      {"no\xC2\xA0" "break", "no\xC2\xA0" "break"},
      {"evil\xE2\x80\xAEtxt.exe", "eviltxt.exe"},
      {"soft\xC2\xADhyphen", "softhyphen"},
      {"broken\xFF\xFEutf8", "broken__utf8"},
      {"\xE0\xB8\x81\xE0\xB8\xB2.txt", "\xE0\xB8\x81\xE0\xB8\xB2.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    EXPECT_EQ(safe_file_name(c.offered), c.safe);
  }
}

TEST(SafeFileName, LeavesRoomForThePartSuffixAndANumber) {
  EXPECT_EQ(longest_safe_name, 238u);
  // A long name keeps a short extension and is cut before it.
  EXPECT_EQ(safe_file_name(letters(300) + ".txt"), letters(234) + ".txt");
  // An extension longer than 16 bytes is not kept.
  EXPECT_EQ(safe_file_name(letters(300) + "." + letters(19)), letters(238));
  // A name that just fits stays whole.
  EXPECT_EQ(safe_file_name(letters(238)), letters(238));
  // A cut that would split a character leaves the whole character out.
  std::string thai;
  for (int i = 0; i < 100; ++i) thai += "\xE0\xB8\x81";
  const std::string safe = safe_file_name(thai);
  EXPECT_EQ(safe.size(), 237u);
  EXPECT_EQ(safe, thai.substr(0, 237));
  // The longest part name and final name fit the file system's 255 bytes.
  const std::string longest = safe_file_name(letters(400) + ".txt");
  EXPECT_LE(numbered_name(longest + std::string(part_suffix), last_number).size(), 255u);
  EXPECT_LE(numbered_name(longest, last_number).size(), 255u);
}

TEST(NumberedName, PutsTheNumberBeforeTheLastExtension) {
  struct Case {
    std::string name;
    unsigned n;
    std::string numbered;
  };
  const Case cases[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 2, "report (2).pdf"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"},
      {".bashrc", 1, ".bashrc (1)"},
      {"README", 999, "README (999)"},
      {"report.pdf.varno-part", 1, "report.pdf (1).varno-part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbered_name(c.name, c.n), c.numbered);
  }
}

}  // namespace
}  // namespace varno::files
