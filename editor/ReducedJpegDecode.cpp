#include "editor/ReducedJpegDecode.h"

#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

namespace Lanternmoth::Art
{
namespace
{
// The codec reports fatal errors through error_exit, which must not return:
// it jumps back to the call that started the step. Only the two functions
// below set the jump point, and nothing in them has a destructor, so the
// jump skips no C++ clean-up.
struct Decoder
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
};

void jumpOnError (j_common_ptr common) { std::longjmp (reinterpret_cast<Decoder*> (common->client_data)->failed, 1); }

void stayQuiet (j_common_ptr) {}

// Reads the header and chooses the output size. False on any error.
bool startDecoding (Decoder& d, const unsigned char* data, unsigned long size, float factor)
{
    if (setjmp (d.failed) != 0)
        return false;

    jpeg_mem_src (&d.info, data, size);
    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;

    // n/8 of the full size with n the smallest whole number of eighths that
    // reaches the factor.
    const double eighths = std::ceil ((double) factor * 8.0 - 1.0e-6);
    d.info.scale_num = (unsigned int) (eighths < 1.0 ? 1.0 : (eighths > 8.0 ? 8.0 : eighths));
    d.info.scale_denom = 8;
    d.info.out_color_space = JCS_EXT_BGR; // the byte order of juce::PixelRGB
    jpeg_calc_output_dimensions (&d.info);
    return d.info.output_components == 3;
}

// Decodes every line straight into the image's rows. False on any error.
bool decodeLines (Decoder& d, unsigned char* firstLine, int lineStride)
{
    if (setjmp (d.failed) != 0)
        return false;

    if (! jpeg_start_decompress (&d.info))
        return false;

    while (d.info.output_scanline < d.info.output_height)
    {
        JSAMPROW row = firstLine + (size_t) d.info.output_scanline * (size_t) lineStride;
        if (jpeg_read_scanlines (&d.info, &row, 1) != 1)
            return false;
    }

    jpeg_finish_decompress (&d.info);
    return true;
}

struct DecoderDestroyer
{
    Decoder& d;
    ~DecoderDestroyer() { jpeg_destroy_decompress (&d.info); }
};
} // namespace

bool looksLikeJpeg (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return data != nullptr && size > 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

ReducedJpeg decodeReducedJpeg (const void* data, size_t size, float factor)
{
    ReducedJpeg result;
    if (! looksLikeJpeg (data, size) || size > (size_t) 0x7fffffff || ! (factor > 0.0f))
        return result;

    Decoder d {};
    d.info.err = jpeg_std_error (&d.errors);
    d.errors.error_exit = jumpOnError;
    d.errors.output_message = stayQuiet;
    d.info.client_data = &d;
    jpeg_create_decompress (&d.info);
    const DecoderDestroyer destroyer { d };

    if (! startDecoding (d, static_cast<const unsigned char*> (data), (unsigned long) size, factor))
        return result;

    const auto width = (int) d.info.output_width, height = (int) d.info.output_height;
    if (width < 1 || height < 1)
        return result;

    juce::Image image (juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (pixels.pixelStride != 3 || pixels.data == nullptr
            || ! decodeLines (d, pixels.data, pixels.lineStride))
            return result;
    }

    result.image = std::move (image);
    result.fullWidth = (int) d.info.image_width;
    result.fullHeight = (int) d.info.image_height;
    return result;
}
} // namespace Lanternmoth::Art
