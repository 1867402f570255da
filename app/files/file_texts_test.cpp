#include "files/file_texts.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <limits>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "qt_test_app.h"

namespace varno::app {
namespace {

class FileTexts : public ::testing::Test {
 protected:
  FileTexts() { test::qt_app(); }
  QApplication& app = test::qt_app();  // before the texts
  QTemporaryDir dir;
  QSettings store{dir.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language{store};
  AppTexts texts{language, [] { return QStringList{"en"}; }};
};

TEST_F(FileTexts, BytesReadInTheLargestUnitBelow1024) {
  struct Case {
    std::int64_t bytes;
    const char* shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0, "0 bytes"},
           {1, "1 byte"},
           {1023, "1023 bytes"},
           {1024, "1 KB"},
           {1536, "1.5 KB"},
           {102348, "99.9 KB"},
           {102349, "100 KB"},  // 99.95 KB rounds to 100.0, whose ".0" goes
           {102400, "100 KB"},
           {1048575, "1024 KB"},
           {1048576, "1 MB"},
           {2147483648, "2 GB"},
           {1649267441664, "1536 GB"},  // nothing above GB
           {std::numeric_limits<std::int64_t>::max(), "8589934592 GB"},
       }) {
    EXPECT_EQ(formatBytes(c.bytes), QString::fromUtf8(c.shown)) << c.bytes;
  }
  language.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(formatBytes(1), QString::fromUtf8("1 ไบต์"));
  language.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(formatBytes(12), QString::fromUtf8("12 ໄບຕ໌"));
  EXPECT_EQ(formatBytes(1536), "1.5 KB");
}

TEST_F(FileTexts, EveryRefusalHasItsText) {
  using F = api::FileOfferFailure;
  struct Case {
    F failure;
    const char* en;
  };
  for (const Case& c : std::initializer_list<Case>{
           {F::off, "This session cannot send files"},
           {F::busy, "Wait until the previous files have been sent"},
           {F::noFiles, "No files chosen"},
           {F::tooMany, "You can send up to 5 files at a time. Choose again."},
           {F::tooLarge, "Files over 2 GB cannot be sent"},
           {F::unreadable, "The chosen files cannot be opened"},
           {F::ended, "The session has ended"},
       }) {
    EXPECT_EQ(offerFailureText(c.failure, 2147483648), QString::fromUtf8(c.en));
  }
  language.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(offerFailureText(F::tooMany, 0), QString::fromUtf8("ส่งได้ครั้งละไม่เกิน 5 ไฟล์ เลือกใหม่อีกครั้ง"));
  EXPECT_EQ(offerFailureText(F::tooLarge, 2147483648), QString::fromUtf8("ไฟล์ใหญ่เกิน 2 GB ส่งไม่ได้"));
  language.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(offerFailureText(F::tooMany, 0), QString::fromUtf8("ສົ່ງໄດ້ເທື່ອລະບໍ່ເກີນ 5 ໄຟລ໌ ເລືອກໃໝ່ອີກຄັ້ງ"));
  EXPECT_EQ(offerFailureText(F::tooLarge, 1024), QString::fromUtf8("ໄຟລ໌ໃຫຍ່ເກີນ 1 KB ສົ່ງບໍ່ໄດ້"));
}

TEST_F(FileTexts, FinishedBatchesSayWhy) {
  using D = api::FileDeclineReason;
  using S = api::FileStopReason;
  EXPECT_EQ(declineText(D::declined), "The other side declined the files");
  EXPECT_EQ(declineText(D::noSpace), "Not enough space on the other device");
  EXPECT_EQ(declineText(D::tooLarge), "The files are larger than the other side accepts");
  EXPECT_EQ(declineText(D::notAllowed), "The other side cannot receive files");
  EXPECT_EQ(declineText(D::busy), "The other side is receiving other files");
  EXPECT_EQ(stopText(S::cancelledHere, true), "Cancelled");
  EXPECT_EQ(stopText(S::cancelledThere, false), "The other side cancelled");
  EXPECT_EQ(stopText(S::failed, true), "Receiving files failed");
  EXPECT_EQ(stopText(S::failed, false), "Sending files failed");
}

TEST(FilePercent, IsFlooredAndKeptWithinItsRange) {
  struct Case {
    std::int64_t moved;
    std::int64_t total;
    int percent;
  };
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  for (const Case& c : std::initializer_list<Case>{
           {0, 0, 100},  // a batch of empty files is all moved
           {5, 0, 100},
           {0, 10, 0},
           {999, 1000, 99},
           {1000, 1000, 100},
           {2000, 1000, 100},
           {most / 2, most, 49},
       }) {
    EXPECT_EQ(batchPercent(c.moved, c.total), c.percent) << c.moved << " of " << c.total;
  }
}

}  // namespace
}  // namespace varno::app
