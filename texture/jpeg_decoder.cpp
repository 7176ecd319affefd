// libjpeg reports fatal errors through error_exit, which must not return; it jumps back into
// DecodeJpeg, which then destroys the decompressor. The locals that change after setjmp are
// volatile, and nothing with a destructor lives across it.
//
// Greyscale files are expanded to colour rather than refused: authored data holds them, and a
// refusal would stop the program at load. Four-component (CMYK, YCCK) files are refused: their
// colour depends on an ink model the player does not have.
#include "texture/jpeg_decoder.h"

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "texture/image_limits.h"
#include "texture/image_rows.h"
#include "vfs/virtual_file.h"

namespace {

constexpr int32_t kSourceBufferSize = 4096;
// Every 8 x 8 block of the fullest component costs at least one coded bit.
constexpr int64_t kMaxTexelsPerByte = 8 * 64;
// Progressive files of real pictures use about ten scans; a file of thousands of tiny scans
// would make the library walk its whole coefficient buffer for each.
constexpr int kMaxScans = 100;

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ExitByJump(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Library messages go to standard error so that they never split the texture line of the log.
void PrintMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::fprintf(stderr, "Warning: JPEG: %s\n", text);
}

// The data source: like libjpeg's stdio source, but over the open VirtualFile.
struct FileSource {
  jpeg_source_mgr pub;
  VirtualFile* file;
  bool startOfFile;
  JOCTET buffer[kSourceBufferSize];
};

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<FileSource*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  FileSource* src = reinterpret_cast<FileSource*>(cinfo->src);
  int32_t count = src->file->Read(src->buffer, kSourceBufferSize);
  if (count <= 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // An inserted end-of-image marker lets the library finish with what it has.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    count = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = size_t(count);
  src->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  while (count > long(src->bytes_in_buffer)) {
    count -= long(src->bytes_in_buffer);
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += size_t(count);
  src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void LimitScans(j_common_ptr cinfo) {
  j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) {
    std::fprintf(stderr, "Error: JPEG: more than %d scans\n", kMaxScans);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
  }
}

}  // namespace

std::unique_ptr<uint8_t[]> DecodeJpeg(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide) {
  *width = 0;
  *height = 0;
  if (!file) return nullptr;
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = ExitByJump;
  errors.pub.output_message = PrintMessage;
  uint8_t* volatile texels = nullptr;
  if (setjmp(errors.jump)) {
    delete[] texels;
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  FileSource* src = static_cast<FileSource*>(
      (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(FileSource)));
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->file = file;
  src->startOfFile = true;
  cinfo.src = &src->pub;

  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  cinfo.progress = &progress;

  jpeg_read_header(&cinfo, TRUE);
  if (!ImageSizeAllowed("JPEG", cinfo.image_width, cinfo.image_height, maxSide, file->Size(),
                        int64_t(file->Size()) * kMaxTexelsPerByte)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  if (cinfo.out_color_space != JCS_RGB && cinfo.out_color_space != JCS_GRAYSCALE) {
    std::fprintf(stderr, "Warning: JPEG: %d-component colour space not supported\n",
                 cinfo.num_components);
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_start_decompress(&cinfo);
  const int32_t w = int32_t(cinfo.output_width);
  const int32_t h = int32_t(cinfo.output_height);
  const int32_t components = cinfo.output_components;
  texels = AllocateImage(w, h, false).release();
  if (!texels) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
  JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               JDIMENSION(w * components), 1);
  // The fourth byte is written as 0 so that every byte of the result is defined.
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* __restrict out = texels + size_t(cinfo.output_scanline) * w * 4;
    if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
    const JSAMPLE* __restrict in = line[0];
    if (components == 3) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = uint32_t(in[x * 3 + 2]) | uint32_t(in[x * 3 + 1]) << 8 | uint32_t(in[x * 3]) << 16;
        std::memcpy(out + size_t(x) * 4, &v, 4);
      }
    } else {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = uint32_t(in[x]) * 0x010101u;
        std::memcpy(out + size_t(x) * 4, &v, 4);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  *width = w;
  *height = h;
  return std::unique_ptr<uint8_t[]>(texels);
}
