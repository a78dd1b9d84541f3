/*
 * Decodes a JPEG held in memory in three steps: create the decoder, read the header and start,
 * read the rows. Each step arms the trap with its own setjmp, and a libjpeg error or corrupt-data
 * warning jumps back there and makes the step return false. DecodeJpeg holds the QImage outside
 * the steps, so no jump passes over its destructor.
 */
#include "platform/jpeg/Jpeg.h"

#include "platform/jpeg/JpegErrorTrap.h"

#include <QByteArray>

namespace {

// Larger pictures are refused before any memory is claimed for them; the program's own are far smaller.
constexpr long long MaxPixels = 16LL * 1024 * 1024;

// The cast works because the manager is the trap's first member. The 1 makes setjmp return
// non-zero, which each step takes as failure.
[[noreturn]] void FailOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

// Level -1 is a warning about corrupt data: treated as an error. Higher levels are trace messages.
void FailOnWarning(j_common_ptr info, int level) {
    if (level < 0) {
        FailOnError(info);
    }
}

void DropMessage(j_common_ptr) {}

bool CreateDecoder(jpeg_decompress_struct* info, JpegErrorTrap* trap) {
    // Armed anew in each step, since a jump buffer is dead once the function that called setjmp
    // has returned.
    if (setjmp(trap->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(info);
    return true;
}

bool StartDecoding(jpeg_decompress_struct* info, JpegErrorTrap* trap, const unsigned char* data,
                   unsigned long size) {
    if (setjmp(trap->jump) != 0) {
        return false;
    }
    // libjpeg reads from this memory without copying it, so the data must stay alive until the
    // rows are read.
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info->out_color_space = JCS_EXT_BGRX; // the memory layout of QImage::Format_RGB32 (0xffRRGGBB)
#else
    info->out_color_space = JCS_EXT_XRGB;
#endif
    // Fills in the output size without starting decompression, so the limit is checked first. 4096
    // by 4096 just passes; the product is taken in 64 bits.
    jpeg_calc_output_dimensions(info);
    if (info->output_width == 0 || info->output_height == 0 ||
        static_cast<long long>(info->output_width) * info->output_height > MaxPixels) {
        return false;
    }
    jpeg_start_decompress(info);
    return true;
}

bool ReadRows(jpeg_decompress_struct* info, JpegErrorTrap* trap, unsigned char* bits,
              long long bytesPerLine) {
    if (setjmp(trap->jump) != 0) {
        return false;
    }
    while (info->output_scanline < info->output_height) {
        // Steps by the image's own stride, which may be longer than the pixels of a row.
        JSAMPROW row = bits + info->output_scanline * bytesPerLine;
        if (jpeg_read_scanlines(info, &row, 1) != 1) {
            return false;
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

jpeg_error_mgr* JpegErrorTrap::Install() {
    // Fills in the whole manager, so the replacements must come after it.
    jpeg_std_error(&manager);
    manager.error_exit = FailOnError;
    manager.emit_message = FailOnWarning;
    manager.output_message = DropMessage;
    return &manager;
}

QImage DecodeJpeg(const QByteArray& data) {
    if (data.isEmpty()) {
        return {};
    }
    jpeg_decompress_struct info{};
    JpegErrorTrap trap{};
    info.err = trap.Install();
    if (!CreateDecoder(&info, &trap)) {
        return {};
    }
    QImage image;
    if (StartDecoding(&info, &trap, reinterpret_cast<const unsigned char*>(data.constData()),
                      static_cast<unsigned long>(data.size()))) {
        image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                       QImage::Format_RGB32);
        if (!image.isNull() && !ReadRows(&info, &trap, image.bits(), image.bytesPerLine())) {
            image = QImage();
        }
    }
    jpeg_destroy_decompress(&info);
    return image;
}
