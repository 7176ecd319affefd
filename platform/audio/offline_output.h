// Offline output: for captures, the mix is pulled by the caller a video frame's worth at a time
// instead of by a sound card in real time, so the music in a captured video follows the frames
// exactly, however long each frame takes to draw. Not one of the BASS-shaped calls.
#pragma once

#include <cstdint>

// Chooses offline output for the next BASS_Init: no device is opened, nothing plays out loud.
void UseOfflineAudioOutput(bool offline);
// Why the last BASS_Init could not open a device, in SDL's words; the caller decides whether
// that is an error or a reason to go on silently on the offline output.
const char* AudioOutputFailure();
// The rate of an initialised offline output, 0 when the output is a device or not initialised.
int32_t OfflineAudioRate();
// Mixes the next frames of every playing stream into out, interleaved stereo floats; false
// without an initialised offline output.
bool MixOfflineAudio(float* out, int32_t frames);
