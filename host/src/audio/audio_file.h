// Sound files through FFmpeg's libraries: decoding a render's or a player's input, and writing a
// sound track that exists only in memory (the demo signal) for the encoder to mux.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "audio/audio_source.h"

namespace lumora::host {

// The first audio stream of any file libavformat opens and libavcodec decodes (WAV, FLAC, Ogg
// Vorbis, Opus, MP3, AAC, ALAC, WMA, the sound of MP4, Matroska and WebM videos, ...), as float
// samples at the stream's own rate. Throws HostError when the file is missing, a directory, not
// audio, empty, or damaged (also later, from Read, where the damage lies).
std::unique_ptr<AudioSource> OpenAudioFile(const std::filesystem::path& path);

// Writes samples [first, first + count) of source as a 32-bit float stereo WAV file.
void WriteWav(AudioSource& source, int64_t first, int64_t count, const std::filesystem::path& path);

} // namespace lumora::host
