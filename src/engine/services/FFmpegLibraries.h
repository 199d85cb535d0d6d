#pragma once
// FFmpeg's libraries, opened while the program runs rather than when it starts. Linked into the
// program they bring about a hundred more shared libraries whose loading and symbol binding
// came before main: about 40 ms of a start, a good part of the time to the first window frame.
// Opened on a thread of their own (StartLoading, called by the program once its window is
// open) they load while the scene is built, and the first sound or clip waits only for what
// is left.
//
// The functions themselves are in FFmpegFunctions.h, for the sound and video decoders.

#include <string>

namespace corvane::FFmpegLibraries {

/// Starts opening the libraries on a thread of their own; calling it again does nothing.
void StartLoading();

/// True once anything in this process has asked for the libraries (StartLoading or a first use
/// of them): a run that only times WebM clips and reads Ogg Vorbis and WAV lengths never does.
bool Requested();

/// Waits until the libraries are open (opening them now when StartLoading was not called).
/// Empty when they are; else why not (the library that is missing, as the loader says).
const std::string& Failure();

} // namespace corvane::FFmpegLibraries
