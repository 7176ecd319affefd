// Capture: plays a timeline at a fixed frame rate instead of the wall clock and writes every
// frame as a PNG file. Frame n shows playback time n / fps; without a span it runs from 0 until
// the timeline is over, with one it runs for from <= t < to. A frame is drawn exactly as the
// main loop without Loop draws it (Render of the time into the back buffer, never wrapped round
// to the start: the frame at the end shows the composition over); only the clock differs.
// Files are named by frame number, DIR/frame_000123.png, so a span keeps its place in time.
// A path ending in ".mp4", ".mkv" or ".mov" is a video file instead (see video_writer.h), with
// the music mixed in frame by frame when the composition plays on the offline audio output.
// Escape, closing the window, SIGINT or SIGTERM stop early, with the file finished whole.
// PNG frames are encoded and written on a worker thread (png_worker.h); progress goes to
// standard error once a second (capture_progress.h).
#pragma once

#include "app/command_line.h"

class GlWindow;
class Timeline;

// Whether the capture path names a video file rather than a folder of frames.
bool IsVideoPath(const char* path);
bool RunCapture(Timeline& timeline, GlWindow& window, const CaptureOptions& options);
