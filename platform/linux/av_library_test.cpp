#include "av_library.h"

#include <gtest/gtest.h>

#include <string>

#include "varno/platform/h264_decoder.h"
#include "varno/platform/h264_encoder.h"

namespace varno::platform {
namespace {

const std::string avutil = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
const std::string avcodec = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);

TEST(AvLibrary, TheSystemsLibrariesLoadOnceWithEveryFunctionBound) {
  const auto& first = av_library();
  ASSERT_TRUE(first) << first.error();
  EXPECT_NE(first->avcodec_find_decoder, nullptr);
  EXPECT_NE(first->av_packet_unref, nullptr);
  EXPECT_EQ(&av_library(), &first);
}

// A library that is missing, or a file that is not the library, is a failure that names it; the codecs say
// so in a short text of their own.
TEST(AvLibrary, AMissingOrWrongLibraryIsAnErrorThatNamesIt) {
  struct Case {
    std::string util, codec, error;
  };
  const Case cases[] = {
      {"libvarno-absent-util.so.1", avcodec,
       "cannot load the video library libvarno-absent-util.so.1: libvarno-absent-util.so.1: cannot open shared "
       "object file: No such file or directory"},
      {avutil, "libvarno-absent-codec.so.1",
       "cannot load the video library libvarno-absent-codec.so.1: libvarno-absent-codec.so.1: cannot open shared "
       "object file: No such file or directory"},
      {avutil, "libz.so.1", "the video library has no avcodec_find_decoder"},
  };
  for (const Case& c : cases) {
    const auto loaded = load_av_library(c.util.c_str(), c.codec.c_str());
    ASSERT_FALSE(loaded) << c.util << " " << c.codec;
    EXPECT_EQ(loaded.error(), c.error);
  }
  EXPECT_EQ(text(H264DecodeError::NoLibrary), "the video library cannot be loaded");
  EXPECT_EQ(text(H264EncodeError::NoLibrary), "the video library cannot be loaded");
}

}  // namespace
}  // namespace varno::platform
