// The art generator: draws every picture of the plug-in, writes them as the
// files of the embedded resource set, writes the C++ table that embeds them,
// and writes review pictures (contact sheet, window composites).
//
//   LanternmothArtGenerator --art DIR --table FILE [--review DIR] [--font FILE]
//
// The output depends only on this program and the font file: no clock, no
// randomness from outside.
#include "resources/generator/ArtRegistry.h"
#include "resources/generator/Review.h"

#include "editor/ArtCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>

namespace Lanternmoth::ArtGen
{
Layer spriteLayer (const char* name)
{
    const auto* spec = Art::findSpriteSpec (name);
    jassert (spec != nullptr);
    return Layer (juce::Rectangle<float> (spec->x, spec->y, spec->w, spec->h));
}
} // namespace Lanternmoth::ArtGen

namespace
{
using namespace Lanternmoth;

struct Options
{
    juce::File artFolder, tableFile, reviewFolder, fontFile;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]);
        const auto value = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        if (key == "--art")
            options.artFolder = value;
        else if (key == "--table")
            options.tableFile = value;
        else if (key == "--review")
            options.reviewFolder = value;
        else if (key == "--font")
            options.fontFile = value;
        else
            return false;
    }
    return options.artFolder != juce::File() && options.tableFile != juce::File();
}

// "background_jpg" -> "background.jpg", "_75_png" -> "75.png".
juce::String fileNameFor (const juce::String& identifier)
{
    auto name = identifier.startsWith ("_") ? identifier.substring (1) : identifier;
    const int dot = name.lastIndexOfChar ('_');
    return name.substring (0, dot) + "." + name.substring (dot + 1);
}

// The resource builder's identifier rule.
juce::String identifierFor (const juce::File& file)
{
    auto keep = [] (const juce::String& text)
    {
        juce::String out;
        for (auto c : text)
            if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_')
                out << juce::String::charToString (c);
        return out;
    };
    auto identifier = keep (file.getFileNameWithoutExtension()) + "_" + keep (file.getFileExtension().substring (1));
    if (juce::CharacterFunctions::isDigit (identifier[0]))
        identifier = "_" + identifier;
    return identifier;
}

int nameHash (const char* name)
{
    uint32_t h = 0;
    for (auto* p = name; *p != 0; ++p)
        h = h * 31u + (uint32_t) (int32_t) (signed char) *p;
    return (int) h;
}

uint64_t contentHash (const juce::MemoryBlock& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        h = (h ^ (uint8_t) bytes[i]) * 1099511628211ull;
    return h;
}

juce::MemoryBlock encode (const juce::Image& image, bool asJpeg)
{
    juce::MemoryOutputStream stream;
    if (asJpeg)
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        jpeg.writeImageToStream (image, stream);
    }
    else
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, stream);
    }
    return stream.getMemoryBlock();
}

// Writes only when the bytes differ, so unchanged art keeps its time stamp.
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Paths go into the table's source verbatim: refuse the few characters that
// would need escaping there.
bool isPlainPath (const juce::String& path) { return ! path.containsAnyOf ("\"\\\n\r"); }

struct Embedded
{
    juce::String identifier;
    juce::File file;
    juce::MemoryBlock bytes;
};

juce::String makeTable (const std::vector<Embedded>& entries)
{
    juce::String asmText, declarations, rows;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const juce::String symbol = "lanternmothResource" + juce::String ((int) i);
        asmText << "    \".balign 16\\n\"\n"
                << "    \".globl " << symbol << "\\n\"\n"
                << "    \".hidden " << symbol << "\\n\"\n"
                << "    \"" << symbol << ":\\n\"\n"
                << "    \".incbin \\\"" << e.file.getFullPathName() << "\\\"\\n\"\n"
                << "    \".byte 0\\n\"\n"
                << "    \"# " << e.identifier << " " << juce::String::toHexString ((juce::int64) contentHash (e.bytes))
                << "\\n\"\n";
        declarations << "extern \"C\" __attribute__ ((visibility (\"hidden\"))) const char " << symbol << "[];\n";
        rows << "    { \"" << e.identifier << "\", " << nameHash (e.identifier.toRawUTF8()) << ", " << symbol << ", "
             << (int) e.bytes.getSize() << " },\n";
    }

    juce::String text;
    text << "// Written by the art generator at build time; do not edit.\n"
         << "#include \"resources/BinaryData.h\"\n\n"
         << "// The files are assembled in unchanged. Each line names the file's content\n"
         << "// hash, so this source changes whenever a file does and no compiler cache\n"
         << "// can serve stale bytes.\n"
         << "__asm__ (\n    \".pushsection .rodata.lanternmoth_resources, \\\"a\\\"\\n\"\n"
         << asmText << "    \".popsection\\n\");\n\n"
         << declarations << "\n"
         << "namespace Lanternmoth::BinaryData\n{\n"
         << "const Resource resources[] {\n"
         << rows << "};\n\n"
         << "const int numResources = " << (int) entries.size() << ";\n"
         << "} // namespace Lanternmoth::BinaryData\n";
    return text;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

int run (const Options& options)
{
    const auto start = std::chrono::steady_clock::now();

    juce::MemoryBlock fontBytes;
    juce::Typeface::Ptr displayFace;
    if (options.fontFile.existsAsFile() && options.fontFile.loadFileAsData (fontBytes) && fontBytes.getSize() > 0)
        displayFace = juce::Typeface::createSystemTypefaceFor (fontBytes.getData(), fontBytes.getSize());
    ArtGen::setDisplayTypeface (displayFace);
    if (displayFace == nullptr)
        std::cout << "art: no display font; labels use the default face and the set has no font\n";

    ArtGen::ArtRegistry registry;
    ArtGen::addMainCanvasArt (registry);
    ArtGen::addControlArt (registry);
    ArtGen::addReelArt (registry);
    ArtGen::addOverlayArt (registry);

    if (! options.artFolder.createDirectory())
        return 1;

    std::vector<Embedded> entries;
    ArtGen::ImageSet images;
    double drawSeconds = 0.0, encodeSeconds = 0.0;

    for (const auto& info : Art::resourceInfos)
    {
        const juce::String identifier (info.name);
        const auto file = options.artFolder.getChildFile (fileNameFor (identifier));
        if (identifierFor (file) != identifier)
        {
            std::cerr << "art: file name " << file.getFileName() << " does not give " << identifier << "\n";
            return 1;
        }

        if (identifier == "Bangers_ttf")
        {
            if (displayFace != nullptr)
            {
                writeIfChanged (file, fontBytes);
                entries.push_back ({ identifier, file, fontBytes });
            }
            else
            {
                file.deleteFile();
            }
            continue;
        }

        const auto maker = registry.makers.find (identifier);
        if (maker == registry.makers.end())
        {
            std::cerr << "art: nothing draws " << identifier << "\n";
            return 1;
        }

        auto t0 = std::chrono::steady_clock::now();
        auto image = maker->second();
        if (image.getWidth() != info.width || image.getHeight() != info.height)
        {
            std::cerr << "art: " << identifier << " is " << image.getWidth() << "x" << image.getHeight() << ", not "
                      << info.width << "x" << info.height << "\n";
            return 1;
        }

        // Nothing outside a layer's content, nothing outside a strip's crop.
        if (const auto* spec = Art::findSpriteSpec (info.name); spec != nullptr && identifier != "background_jpg")
            ArtGen::clearOutside (image,
                                  juce::Rectangle<int> (spec->contentX, spec->contentY, spec->contentW, spec->contentH)
                                      .translated (-juce::roundToInt (spec->x), -juce::roundToInt (spec->y)));
        if (info.width == Art::stripWidth && info.height == Art::stripHeight)
            ArtGen::clearOutside (image, { Art::stripCropX, Art::stripCropY, Art::stripCropW, Art::stripCropH });
        drawSeconds += secondsSince (t0);

        t0 = std::chrono::steady_clock::now();
        const bool asJpeg = identifier.endsWith ("_jpg");
        auto bytes = encode (asJpeg ? image.convertedToFormat (juce::Image::RGB) : image, asJpeg);
        encodeSeconds += secondsSince (t0);
        if (! writeIfChanged (file, bytes))
        {
            std::cerr << "art: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        entries.push_back ({ identifier, file, std::move (bytes) });
        images[identifier] = image;
    }

    size_t total = 0;
    for (const auto& e : entries)
        total += e.bytes.getSize();

    for (const auto& e : entries)
        if (! isPlainPath (e.file.getFullPathName()))
        {
            std::cerr << "art: the build folder's path has quotes or backslashes: " << e.file.getFullPathName() << "\n";
            return 1;
        }

    const juce::String table = makeTable (entries);
    if (! (options.tableFile.getParentDirectory().createDirectory()
           && writeIfChanged (options.tableFile, juce::MemoryBlock (table.toRawUTF8(), table.getNumBytesAsUTF8()))))
    {
        std::cerr << "art: cannot write " << options.tableFile.getFullPathName() << "\n";
        return 1;
    }

    const double artSeconds = secondsSince (start);

    if (options.reviewFolder != juce::File() && options.reviewFolder.createDirectory())
    {
        auto save = [&options] (const char* name, const juce::Image& image)
        { writeIfChanged (options.reviewFolder.getChildFile (name), encode (image, false)); };
        save ("contact-sheet.png", ArtGen::makeContactSheet (images, displayFace));
        const auto on = ArtGen::makeMainComposite (images, false);
        const auto off = ArtGen::makeMainComposite (images, true);
        save ("main-on.png", on);
        save ("main-off.png", off);
        juce::Image both (juce::Image::ARGB, 1800, 1200, true);
        {
            juce::Graphics g (both);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (on, { 0.0f, 0.0f, 900.0f, 1200.0f });
            g.drawImage (off, { 900.0f, 0.0f, 900.0f, 1200.0f });
        }
        save ("main-on-off.png", both);
        save ("main-hover.png", ArtGen::makeMainComposite (images, false, true));
        save ("settings-general.png", ArtGen::makeSettingsComposite (images, false));
        save ("settings-about.png", ArtGen::makeSettingsComposite (images, true));
        save ("preset-window.png", ArtGen::makePresetWindowComposite (images));
    }

    std::cout << "art: " << entries.size() << " resources, " << (total / 1024) << " KiB; drawing "
              << juce::String (drawSeconds, 2) << " s, encoding " << juce::String (encodeSeconds, 2) << " s, all art "
              << juce::String (artSeconds, 2) << " s, with review " << juce::String (secondsSince (start), 2) << " s\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: LanternmothArtGenerator --art DIR --table FILE [--review DIR] [--font FILE]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    return run (options);
}
