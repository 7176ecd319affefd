// The demo file: a demo maker ships their own demo with the released player by putting a small
// text file beside the demo's data, "demo.ini" in the folder the player runs in, that gives the
// string table's four entries in demo mode:
//
//   # My demo
//   name=Skyloom Remix           the demo's name: window title, settings key
//   loading=gfx/loading.png      the loading image ("NONE" for none)
//   composition=remix.vae        the composition played
//   steps=40                     files the load closes, to fill the loading bar once
//
// One "key=value" a line; spaces around key and value are dropped; blank lines and lines
// starting with '#' or ';' are skipped. An entry left out keeps the built-in value, and so does
// every entry when the file is absent. A line that is none of these, an unknown or repeated key,
// an empty or over-long value, or steps that are no whole number above 0 make the file
// malformed: an "Error: " line with the line number, and nothing of the file is used.
#pragma once

constexpr const char* kDemoFileName = "demo.ini";

// Reads the file at `path` and sets the entries it gives. True when it is absent or read whole.
bool ReadDemoFile(const char* path);
