// How the command line configures the one FileSystem: demo mode reads from "@demo.rar" with the
// remap pairs; player mode by full path, with the archive only after "-rar" and the remap
// pairs after "-rar" or "-remap"; both then search "scenes", "gfx" and "maps".
#pragma once

class FileSystem;
struct CommandLine;

void ConfigureFileSystem(FileSystem& files, const CommandLine& line);
