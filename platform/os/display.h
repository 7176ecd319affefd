// The display: SDL's video subsystem, opened once for the window and the message boxes.
//
// Without a reachable display server SDL falls back to its offscreen driver, which still gives a
// real GL context (Mesa over EGL); the player then runs headless. SDL_VIDEODRIVER=offscreen asks
// for that driver explicitly. Nothing on screen can be asked of a user on the offscreen or dummy
// drivers, so HasDisplay() is false there and callers print instead of showing boxes.
#pragma once

// Starts SDL video (and the timer) once; later calls only report whether it is up.
bool OpenDisplay();
// True when a user can see windows: video is up on a driver other than offscreen or dummy.
bool HasDisplay();
