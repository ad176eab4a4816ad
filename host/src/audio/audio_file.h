// Sound files through libsndfile: decoding a render's input, and writing a sound track that
// exists only in memory (the demo signal) for the encoder to mux.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "audio/audio_source.h"

namespace lumora::host {

// Decodes with libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3, ... as the library supports them).
// Throws HostError when the file is missing, unreadable or not audio.
std::unique_ptr<AudioSource> OpenAudioFile(const std::filesystem::path& path);

// Writes samples [first, first + count) of source as a 16-bit stereo WAV file.
void WriteWav(AudioSource& source, int64_t first, int64_t count, const std::filesystem::path& path);

} // namespace lumora::host
