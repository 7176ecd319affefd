// vaec: compiles a JSON composition description into a ".vae" file, and prints a ".vae" file
// as that JSON. See tools/README.md.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "composition/chunk_reader.h"
#include "tools/vaec/description_file.h"
#include "tools/vaec/vae_document.h"

namespace {

void Usage(FILE* out) {
  fprintf(out,
          "usage: vaec c [--check-files DIR] in.json out.vae\n"
          "                                compile a composition description; with --check-files\n"
          "                                every preload file must be found from DIR as the player\n"
          "                                finds it (as named, or by bare name in DIR, DIR/scenes,\n"
          "                                DIR/gfx, DIR/maps)\n"
          "       vaec d in.vae [out.json] print a composition file as JSON (to standard output\n"
          "                                without out.json)\n"
          "       vaec --help\n"
          "A file vaec prints compiles back to the same bytes unless vaec warned about it.\n"
          "Mistakes print \"Error: in.json: <where>: <what>\" (exit code 1); things that compile\n"
          "but look wrong, such as a layer outside its composition's span, print \"Warning: ...\".\n");
}

bool WriteAll(const char* path, const void* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  // fclose runs first, whatever fwrite did: the handle is released either way, and a failure while
  // flushing the last buffered bytes counts as a failed write.
  return fclose(f) == 0 && ok;
}

// The output is opened only after the whole description compiled, so one with mistakes leaves an
// existing out file as it was.
int Compile(const char* in, const char* out, const char* filesIn) {
  std::vector<uint8_t> bytes;
  if (!CompileDescriptionFile(in, filesIn, &bytes)) return 1;
  if (!WriteAll(out, bytes.data(), bytes.size())) {
    printf("Error: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

int Decompile(const char* in, const char* out) {
  std::string data;
  if (!ReadWholeFile(in, &data)) {
    printf("Error: cannot read %s\n", in);
    return 1;
  }
  // The reader's own warnings go where vaec's go, never into JSON on standard output.
  fflush(stdout);
  // Descriptor 1 points at standard error while the reader works and the messages are printed;
  // savedOut keeps the real standard output for the way back.
  int savedOut = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  ChunkReader reader;
  VaeDocument document;
  std::vector<std::string> warnings;
  bool ok = reader.OpenBuffer(data.data(), static_cast<uint32_t>(data.size())) && ReadVae(reader, &document, &warnings);
  if (!ok) printf("Error: %s is not a composition file (%zu bytes)\n", in, data.size());
  // Warnings do not change the exit code: a file that opens is still printed as JSON, with what
  // was lost named here.
  for (const std::string& w : warnings) printf("Warning: %s: %s\n", in, w.c_str());
  // This flush must come before the descriptor is put back, or messages still in the buffer would
  // land in the JSON.
  fflush(stdout);
  dup2(savedOut, STDOUT_FILENO);
  close(savedOut);
  if (!ok) return 1;
  std::string text = FormatVaeJson(DocumentToJson(document));
  if (!out) {
    fwrite(text.data(), 1, text.size(), stdout);
  } else if (!WriteAll(out, text.data(), text.size())) {
    printf("Error: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  // Argument counts are matched exactly. A command line that fits no form gets the usage text and
  // exit code 2, which keeps it apart from code 1 for a failed run.
  if (argc == 4 && !strcmp(argv[1], "c")) return Compile(argv[2], argv[3], nullptr);
  if (argc == 6 && !strcmp(argv[1], "c") && !strcmp(argv[2], "--check-files")) return Compile(argv[4], argv[5], argv[3]);
  if ((argc == 3 || argc == 4) && !strcmp(argv[1], "d")) return Decompile(argv[2], argc == 4 ? argv[3] : nullptr);
  Usage(stderr);
  return 2;
}
