#include "av_library.h"

#include <dlfcn.h>

#include <memory>
#include <type_traits>

#include "free_with.h"
#include "wire/debug_log.h"

namespace varno::platform {
namespace {

inline void close_library(void* library) noexcept { ::dlclose(library); }
using LibraryPtr = std::unique_ptr<void, FreeWith<close_library>>;

std::string load_error(const char* file) {
  const char* why = ::dlerror();
  return std::string("cannot load the video library ") + file + (why ? std::string(": ") + why : std::string());
}

}  // namespace

std::expected<AvLibrary, std::string> load_av_library(const char* avutil_file, const char* avcodec_file) {
  LibraryPtr util(::dlopen(avutil_file, RTLD_NOW | RTLD_LOCAL));
  if (!util) return std::unexpected(load_error(avutil_file));
  LibraryPtr codec(::dlopen(avcodec_file, RTLD_NOW | RTLD_LOCAL));
  if (!codec) return std::unexpected(load_error(avcodec_file));

  AvLibrary av{};
  const char* missing = nullptr;
  auto from = [&missing](const LibraryPtr& library, const char* name, auto& slot) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library.get(), name));
    if (!slot && !missing) missing = name;
  };
  from(util, "av_frame_alloc", av.av_frame_alloc);
  from(util, "av_frame_free", av.av_frame_free);
  from(util, "av_frame_unref", av.av_frame_unref);
  from(util, "av_frame_make_writable", av.av_frame_make_writable);
  from(util, "av_frame_get_buffer", av.av_frame_get_buffer);
  from(util, "av_opt_set", av.av_opt_set);
  from(util, "av_opt_set_int", av.av_opt_set_int);
  from(util, "av_opt_set_double", av.av_opt_set_double);
  from(util, "av_dict_free", av.av_dict_free);
  from(codec, "avcodec_find_decoder", av.avcodec_find_decoder);
  from(codec, "avcodec_find_encoder_by_name", av.avcodec_find_encoder_by_name);
  from(codec, "avcodec_alloc_context3", av.avcodec_alloc_context3);
  from(codec, "avcodec_free_context", av.avcodec_free_context);
  from(codec, "avcodec_open2", av.avcodec_open2);
  from(codec, "avcodec_send_packet", av.avcodec_send_packet);
  from(codec, "avcodec_receive_frame", av.avcodec_receive_frame);
  from(codec, "avcodec_send_frame", av.avcodec_send_frame);
  from(codec, "avcodec_receive_packet", av.avcodec_receive_packet);
  from(codec, "av_packet_alloc", av.av_packet_alloc);
  from(codec, "av_packet_free", av.av_packet_free);
  from(codec, "av_packet_unref", av.av_packet_unref);
  if (missing) return std::unexpected(std::string("the video library has no ") + missing);
  // Loaded for the rest of the process: codec objects and the threads that use them may outlive any one caller.
  util.release();
  codec.release();
  return av;
}

const std::expected<AvLibrary, std::string>& av_library() {
  static const std::expected<AvLibrary, std::string> loaded = [] {
    const std::string util = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
    const std::string codec = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    auto av = load_av_library(util.c_str(), codec.c_str());
    if (!av) wire::debug_logf("video codecs unavailable: %s", av.error().c_str());
    return av;
  }();
  return loaded;
}

}  // namespace varno::platform
