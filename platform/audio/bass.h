// The audio library the music footage talks to, shaped like the BASS calls it was written for:
// one output device, started and stopped as a whole, and file streams that play on it.
//
//   BASS_Init(-1, 44100, 0, window)       open the default output (SDL2) at that rate; the window
//                                          is not needed by SDL and only kept for the call's shape
//   BASS_Start / BASS_Stop                 let the device run / pause it
//   BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_SEEKABLE)
//                                          a stream over a music file (MP3, Ogg Vorbis, MOD, XM and
//                                          every other module libopenmpt knows), chosen by the
//                                          file's content, see audio_decoder.h
//   BASS_StreamPlay(stream, flush, 0)      play; flush restarts from the beginning
//   BASS_ChannelSetPosition(stream, ms)    move to a position in milliseconds
//
// Decoding happens on the device's own thread (SDL's audio callback), a buffer at a time: the
// files are read as they play, except modules, which libopenmpt needs whole. Every call here is
// made from the player's one thread and only exchanges commands with the device under its lock.
// Results follow BASS: handles are 0 and bools false on failure; failures that have a cause
// worth knowing print an "Error: " line.
#pragma once

#include <cstdint>

using HSTREAM = uint32_t;

// Streams created with this flag can be moved by BASS_ChannelSetPosition; MP3 files are scanned
// once at creation for it, so that positions in files of varying bit rate are exact.
constexpr uint32_t BASS_STREAM_SEEKABLE = 0x20000;
// BASS_ChannelIsActive results.
constexpr uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr uint32_t BASS_ACTIVE_PLAYING = 1;

// 0x80001: the version of the calls offered here.
uint32_t BASS_GetVersion();
// device -1 is the default output, the only one offered; false if already initialised or the
// output cannot be opened (AudioOutputFailure in offline_output.h says why). The device starts
// paused.
bool BASS_Init(int32_t device, uint32_t frequency, uint32_t flags, void* window);
bool BASS_Start();
bool BASS_Stop();
// Frees every stream and closes the output.
bool BASS_Free();

// In-memory streams and file sections are not offered: memory must be false, offset and length
// 0. Returns 0 before BASS_Init.
HSTREAM BASS_StreamCreateFile(bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags);
bool BASS_StreamFree(HSTREAM stream);
// flags: none are offered, pass 0. A stream that played to its end plays again only with flush.
bool BASS_StreamPlay(HSTREAM stream, bool flush, uint32_t flags);
bool BASS_ChannelStop(HSTREAM stream);
// BASS_ACTIVE_PLAYING from BASS_StreamPlay until BASS_ChannelStop or the end of the music has
// been played out; BASS_ACTIVE_STOPPED otherwise, also for unknown handles.
uint32_t BASS_ChannelIsActive(HSTREAM stream);
// Position in milliseconds from the start of the music. False (and the stream stays where it
// was) for streams made without BASS_STREAM_SEEKABLE and for positions at or past the end.
bool BASS_ChannelSetPosition(HSTREAM stream, uint64_t position);
