#pragma once
// libavcodec and libavutil, loaded when the process opens its first encoder or decoder rather than at its start:
// libavcodec brings dozens of codec libraries with it, which a program that shows no video should neither map
// nor relocate. Loaded once, never unloaded; the codec backends call libav only through this table.
#include <expected>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace varno::platform {

struct AvLibrary {
  decltype(&::av_frame_alloc) av_frame_alloc;
  decltype(&::av_frame_free) av_frame_free;
  decltype(&::av_frame_unref) av_frame_unref;
  decltype(&::av_frame_make_writable) av_frame_make_writable;
  decltype(&::av_frame_get_buffer) av_frame_get_buffer;
  decltype(&::av_opt_set) av_opt_set;
  decltype(&::av_opt_set_int) av_opt_set_int;
  decltype(&::av_opt_set_double) av_opt_set_double;
  decltype(&::av_dict_free) av_dict_free;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder;
  decltype(&::avcodec_find_encoder_by_name) avcodec_find_encoder_by_name;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
  decltype(&::avcodec_free_context) avcodec_free_context;
  decltype(&::avcodec_open2) avcodec_open2;
  decltype(&::avcodec_send_packet) avcodec_send_packet;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame;
  decltype(&::avcodec_send_frame) avcodec_send_frame;
  decltype(&::avcodec_receive_packet) avcodec_receive_packet;
  decltype(&::av_packet_alloc) av_packet_alloc;
  decltype(&::av_packet_free) av_packet_free;
  decltype(&::av_packet_unref) av_packet_unref;
};

// Loads libavutil and libavcodec from the given files (names as the dynamic linker looks them up) and binds what
// the codecs call, or says which file could not be loaded or lacks a function.
[[nodiscard]] std::expected<AvLibrary, std::string> load_av_library(const char* avutil_file, const char* avcodec_file);

// The system's libraries of the major versions this program was built against, loaded at the first call; every
// later call gives the first call's outcome. A failure is written to the debug log once.
[[nodiscard]] const std::expected<AvLibrary, std::string>& av_library();

// The loaded table, for code that runs only after av_library() succeeded: the codecs and the owners of their
// objects.
[[nodiscard]] inline const AvLibrary& av() { return *av_library(); }

}  // namespace varno::platform
