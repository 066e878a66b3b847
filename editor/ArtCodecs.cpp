#include "editor/ArtCodecs.h"

#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace Lanternmoth::Art
{
namespace
{
// Both codecs report fatal errors through a callback that must not return:
// it jumps back to the call that started the step. Only the functions that
// set those jump points run codec calls, and nothing in them has a
// destructor, so a jump skips no C++ clean-up.

//==============================================================================
struct JpegDecoder
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
};

void jumpOnJpegError (j_common_ptr common)
{
    std::longjmp (reinterpret_cast<JpegDecoder*> (common->client_data)->failed, 1);
}

void stayQuiet (j_common_ptr) {}

// Creates the decoder, reads the header and chooses the output size. False
// on any error.
bool startJpeg (JpegDecoder& d, const unsigned char* data, unsigned long size, float factor)
{
    if (setjmp (d.failed) != 0)
        return false;

    jpeg_create_decompress (&d.info);
    jpeg_mem_src (&d.info, data, size);
    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;

    // 1/8, 2/8, 4/8 or the full size, the smallest that reaches the factor:
    // the codec's fast paths (the other eighths cost more than a full decode).
    unsigned int eighths = 1;
    while (eighths < 8 && (double) eighths < (double) factor * 8.0 - 1.0e-6)
        eighths *= 2;
    d.info.scale_num = eighths;
    d.info.scale_denom = 8;
    d.info.out_color_space = JCS_EXT_BGR; // the byte order of juce::PixelRGB
    jpeg_calc_output_dimensions (&d.info);
    return d.info.output_components == 3;
}

// Decodes every line straight into the image's rows. False on any error.
bool readJpegLines (JpegDecoder& d, unsigned char* firstLine, int lineStride)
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

struct JpegDestroyer
{
    JpegDecoder& d;
    ~JpegDestroyer() { jpeg_destroy_decompress (&d.info); }
};

//==============================================================================
struct PngInput
{
    const unsigned char* next;
    size_t left;
};

void readPngBytes (png_structp png, png_bytep into, png_size_t count)
{
    auto* input = static_cast<PngInput*> (png_get_io_ptr (png));
    if (count > input->left)
        png_error (png, "truncated");
    std::memcpy (into, input->next, count);
    input->next += count;
    input->left -= count;
}

[[noreturn]] void jumpOnPngError (png_structp png, png_const_charp) { png_longjmp (png, 1); }

void ignorePngWarning (png_structp, png_const_charp) {}

struct PngHeader
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

// Reads the header and sets up the output the framework's pixels need:
// blue, green, red (and alpha) in memory order. False on any error.
bool readPngHeader (png_structp png, png_infop info, PngHeader& header)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);
    png_get_IHDR (png, info, &header.width, &header.height, &header.bitDepth, &header.colourType, nullptr, nullptr,
                  nullptr);
    if (header.bitDepth != 8 || png_get_valid (png, info, PNG_INFO_tRNS) != 0
        || (header.colourType != PNG_COLOR_TYPE_RGB && header.colourType != PNG_COLOR_TYPE_RGB_ALPHA))
        return false;

    png_set_bgr (png);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    return true;
}

// Decodes every row straight into its line of the image. False on any error.
bool readPngRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

struct PngDestroyer
{
    png_structp png;
    png_infop info;
    ~PngDestroyer() { png_destroy_read_struct (&png, &info, nullptr); }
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

    JpegDecoder d {};
    d.info.err = jpeg_std_error (&d.errors);
    d.errors.error_exit = jumpOnJpegError;
    d.errors.output_message = stayQuiet;
    d.info.client_data = &d;
    const JpegDestroyer destroyer { d }; // safe on a decoder never created: its memory manager is null

    if (! startJpeg (d, static_cast<const unsigned char*> (data), (unsigned long) size, factor))
        return result;

    const auto width = (int) d.info.output_width, height = (int) d.info.output_height;
    if (width < 1 || height < 1)
        return result;

    juce::Image image (juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (pixels.pixelStride != 3 || pixels.data == nullptr || ! readJpegLines (d, pixels.data, pixels.lineStride))
            return result;
    }

    result.image = std::move (image);
    result.fullWidth = (int) d.info.image_width;
    result.fullHeight = (int) d.info.image_height;
    return result;
}

bool looksLikePng (const void* data, size_t size) noexcept
{
    return data != nullptr && size > 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0;
}

juce::Image decodePng (const void* data, size_t size)
{
    if (! looksLikePng (data, size))
        return {};

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, jumpOnPngError, ignorePngWarning);
    if (png == nullptr)
        return {};
    auto* info = png_create_info_struct (png);
    const PngDestroyer destroyer { png, info };
    if (info == nullptr)
        return {};

    PngInput input { static_cast<const unsigned char*> (data), size };
    png_set_read_fn (png, &input, readPngBytes);

    PngHeader header;
    if (! readPngHeader (png, info, header) || header.width < 1 || header.height < 1)
        return {};

    const bool hasAlpha = header.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    const auto width = (int) header.width, height = (int) header.height;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (pixels.data == nullptr || pixels.pixelStride != (hasAlpha ? 4 : 3))
            return {};

        std::vector<png_bytep> rows ((size_t) height);
        for (int y = 0; y < height; ++y)
            rows[(size_t) y] = pixels.getLinePointer (y);

        if (! readPngRows (png, info, rows.data()))
            return {};

        // The framework keeps ARGB premultiplied.
        if (hasAlpha)
            for (int y = 0; y < height; ++y)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
                for (int x = 0; x < width; ++x)
                    pixel[x].premultiply();
            }
    }

    image.getProperties()->set ("originalImageHadAlpha", hasAlpha);
    return image;
}
} // namespace Lanternmoth::Art
