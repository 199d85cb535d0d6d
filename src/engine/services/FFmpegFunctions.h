/*
 * Declares a table of typed pointers to FFmpeg functions, built from one macro list that pairs
 * each function with its library. The struct expands the list into its members, and the loader in
 * FFmpegLibraries.cpp expands it again to look up the same names, so the two cannot drift apart.
 * FFmpeg() hands out the filled table, waiting for the loading if it is still going on. A function
 * added to the list needs no other change, as long as its library is one of those the loader
 * opens.
 */
#pragma once
// The FFmpeg functions the sound and video decoders call, taken from the libraries that
// FFmpegLibraries opens, under their own names: `FFmpeg().avcodec_open2(...)`.

#include "engine/services/FFmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace corvane {

// Every FFmpeg function the decoders call, with the library it lives in.
#define CORVANE_FFMPEG_FUNCTIONS(X)                                                                \
    X(avutil, av_strerror)                                                                         \
    X(avutil, av_log_set_level)                                                                    \
    X(avutil, av_frame_alloc)                                                                      \
    X(avutil, av_frame_free)                                                                       \
    X(avutil, av_frame_unref)                                                                      \
    X(avutil, av_channel_layout_default)                                                           \
    X(avcodec, av_packet_alloc)                                                                    \
    X(avcodec, av_packet_free)                                                                     \
    X(avcodec, av_packet_unref)                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                             \
    X(avcodec, avcodec_free_context)                                                               \
    X(avcodec, avcodec_open2)                                                                      \
    X(avcodec, avcodec_parameters_to_context)                                                      \
    X(avcodec, avcodec_send_packet)                                                                \
    X(avcodec, avcodec_receive_frame)                                                              \
    X(avformat, avformat_open_input)                                                               \
    X(avformat, avformat_find_stream_info)                                                         \
    X(avformat, avformat_close_input)                                                              \
    X(avformat, av_find_best_stream)                                                               \
    X(avformat, av_read_frame)                                                                     \
    X(avformat, av_guess_frame_rate)                                                               \
    X(swresample, swr_alloc_set_opts2)                                                             \
    X(swresample, swr_init)                                                                        \
    X(swresample, swr_free)                                                                        \
    X(swresample, swr_convert)                                                                     \
    X(swresample, swr_get_out_samples)                                                             \
    X(swscale, sws_getCachedContext)                                                               \
    X(swscale, sws_scale)                                                                          \
    X(swscale, sws_freeContext)

// Each pointer stays null until the loader has resolved it. If a library cannot be opened, the
// loader returns before resolving anything and all of them are null; if one symbol is missing,
// that pointer is null while the others may be set. That is why Failure() has to be checked before
// a call through this table.
struct FFmpegFunctions {
// X(swscale, sws_scale) becomes `decltype(&::sws_scale) sws_scale = nullptr;`. The leading ::
// picks the function declared in FFmpeg's header rather than the member of the same name. decltype
// does not evaluate its operand, so the type is taken from the header without the program needing
// the symbol when it is linked.
#define CORVANE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    // The library argument is dropped here; it matters to the loader, which uses it to choose the
    // handle to search.
    CORVANE_FFMPEG_FUNCTIONS(CORVANE_FFMPEG_POINTER)
#undef CORVANE_FFMPEG_POINTER
};

/// The functions; only once FFmpegLibraries::Failure() has come back empty.
const FFmpegFunctions& FFmpeg();

} // namespace corvane
