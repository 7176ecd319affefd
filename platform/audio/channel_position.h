// Where a stream is in its music, as the device has taken it: the last position set (or 0 since
// the last restart) plus what the device has consumed since. Not one of the BASS-shaped calls;
// it lets tests and tools see playback advance.
#pragma once

#include <cstdint>

// False for unknown handles.
bool ChannelPlayedMilliseconds(uint32_t stream, uint64_t* milliseconds);
