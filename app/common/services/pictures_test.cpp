#include "common/services/pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "qt_test_app.h"
#include "common/services/code_licences.h"
#include "shell/channels.h"

namespace varno::app {
namespace {

// A picker that answers with the given files; remembers what was handed back.
class FakeFiles final : public FilesChannel {
 public:
  explicit FakeFiles(QVariant picked) : picked_(std::move(picked)) {}
  QVariant pick(int max) override {
    asked_max = max;
    return picked_;
  }
  void acceptDrops(bool) override {}
  void reveal(const QStringList&) override {}
  void forget() override {}
  void close(const QVariantList& descriptors) override { closed += descriptors; }

  int asked_max = 0;
  QVariantList closed;

 private:
  QVariant picked_;
};

QByteArray png_of(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A 4000 by 3000 photo: red and blue bands of 500 on the left and right, green in the middle.
QImage landscape() {
  QImage image(4000, 3000, QImage::Format_RGB32);
  image.fill(Qt::green);
  for (int y = 0; y < 3000; ++y)
    for (int x = 0; x < 500; ++x) {
      image.setPixel(x, y, qRgb(255, 0, 0));
      image.setPixel(3999 - x, y, qRgb(0, 0, 255));
    }
  return image;
}

QVariantMap file(const char* name, int descriptor = -1) {
  QVariantMap map{{"name", name}, {"path", QString("/picked/") + name}, {"size", 1}};
  if (descriptor >= 0) map.insert("descriptor", descriptor);
  return map;
}

TEST(Pictures, ALandscapePhotoGivesItsCentredSquare) {
  test::qt_app();
  const auto square = square_pixels(png_of(landscape()));
  ASSERT_TRUE(square);
  ASSERT_EQ(square->size(), 128 * 128 * 4);
  for (qsizetype i = 0; i < square->size(); i += 4) {
    ASSERT_EQ(quint8(square->at(i)), 0) << "pixel " << i / 4;  // no red band
    ASSERT_EQ(quint8(square->at(i + 1)), 255) << "pixel " << i / 4;
    ASSERT_EQ(quint8(square->at(i + 2)), 0) << "pixel " << i / 4;  // no blue band
    ASSERT_EQ(quint8(square->at(i + 3)), 255) << "pixel " << i / 4;
  }
  EXPECT_FALSE(square_pixels("just some text"));
}

TEST(Pictures, PickingAPhoto) {
  test::qt_app();
  const QByteArray photo = png_of(landscape());
  struct Case {
    const char* name;
    QVariant picked;
    std::map<std::string, QByteArray> disk;  // what the core reads for each path; missing: too large or unreadable
    bool jpeg_fits;
    std::optional<PhotoResult> want;
    std::vector<std::string> read;
    QVariantList closed;
  };
  const QByteArray jpeg = "jpeg bytes";
  const std::vector<Case> cases = {
      {"cancelled", QVariant(), {}, true, PhotoResult(std::nullopt), {}, {}},
      {"nothing picked", QVariantList{}, {}, true, PhotoResult(std::nullopt), {}, {}},
      {"a photo", QVariantList{file("me.png")}, {{"/picked/me.png", photo}}, true, PhotoResult(jpeg),
       {"/picked/me.png"}, {}},
      {"three files: only the first is read, the others handed back",
       QVariantList{file("me.png", 7), file("b.png", 8), file("c.png", 9)}, {{"/picked/me.png", photo}}, true,
       PhotoResult(jpeg), {"/picked/me.png"}, {8, 9}},
      {"a text file", QVariantList{file("notes.txt")}, {{"/picked/notes.txt", "hello"}}, true,
       PhotoResult(std::unexpected(NotAPicture{})), {"/picked/notes.txt"}, {}},
      {"too large to read", QVariantList{file("huge.png")}, {}, true, PhotoResult(std::unexpected(NotAPicture{})),
       {"/picked/huge.png"}, {}},
      {"no JPEG fits", QVariantList{file("me.png")}, {{"/picked/me.png", photo}}, false,
       PhotoResult(std::unexpected(NotAPicture{})), {"/picked/me.png"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files(c.picked);
    std::vector<std::string> read;
    std::vector<std::tuple<std::size_t, std::uint32_t, std::uint32_t, std::uint32_t>> encoded;
    const PictureCore core{
        .read =
            [&](const api::PickedFile& f, std::uint64_t limit, std::function<void(PictureCore::Bytes)> done) {
              EXPECT_EQ(limit, 41943040u);
              read.push_back(f.path.value_or(""));
              const auto it = c.disk.find(f.path.value_or(""));
              if (it == c.disk.end()) return done(std::nullopt);
              done(std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
            },
        .encode =
            [&](std::vector<std::uint8_t> rgba, std::uint32_t w, std::uint32_t h, std::uint32_t limit,
                std::function<void(PictureCore::Bytes)> done) {
              encoded.emplace_back(rgba.size(), w, h, limit);
              if (!c.jpeg_fits) return done(std::nullopt);
              done(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()));
            },
    };
    std::optional<PhotoResult> got;
    pick_photo(files, core, [&](PhotoResult r) { got = std::move(r); });
    ASSERT_TRUE(got);
    EXPECT_EQ(files.asked_max, 5);
    EXPECT_EQ(got->has_value(), c.want->has_value());
    if (got->has_value()) EXPECT_EQ(**got, **c.want);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(files.closed, c.closed);
    for (const auto& [bytes, w, h, limit] : encoded) {
      EXPECT_EQ(bytes, 65536u);
      EXPECT_EQ(w, 128u);
      EXPECT_EQ(h, 128u);
      EXPECT_EQ(limit, 10240u);
    }
  }
}

TEST(Pictures, TheLicencesListNamesTheIncludedCode) {
  const LicenceEntry entry = code_licences();
  for (const char* package : {"Qt", "OpenSSL", "FFmpeg", "libsodium", "ngtcp2", "libqrencode"}) {
    EXPECT_TRUE(entry.packages.contains(package)) << package;
    EXPECT_TRUE(entry.text.contains(QString(package) + "\n")) << package;
  }
  EXPECT_EQ(entry.text.count("\n\n"), entry.packages.size() - 1);  // one paragraph per package
}

}  // namespace
}  // namespace varno::app
