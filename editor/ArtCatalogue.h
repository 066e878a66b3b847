/*
 * Constant tables describing the embedded art. spriteSpecs places a subset of the images on their
 * design canvases. resourceInfos lists all 133 resources with their pixel sizes. reelFrameNames
 * turns a reel frame index into a resource name. The tables are linked only by identical name
 * strings, so a sprite's name must be spelled exactly as in resourceInfos. findSpriteSpec and
 * findResourceInfo scan linearly by exact name and return pointers into static storage, or null.
 */
#pragma once

// The embedded art as plain constant tables: every resource name in build
// order with its pixel size, and the design rectangles that place each art
// layer on its canvas. Both the editor and the art generator read these, so
// the pictures and the code that draws them cannot drift apart.
//
// No framework types here: the generator includes this file as well.

#include <cstddef>
#include <cstring>

namespace Lanternmoth::Art
{
// Canvas and bounds in design units, then the visible content of the layer.
struct SpriteSpec
{
    // Canvas sizes differ between entries: 1800 x 2400 for the main panel, 1800 x 1355 for the
    // settings and preset windows, and others such as 1445 x 1088 or 1398 x 544. A rectangle must
    // therefore be read against its own entry's canvas, never against a shared one.
    float canvasWidth, canvasHeight;
    // Bounds of the layer on its canvas. For driveon_png, x 0, y 550, w 1008, h 503 spans columns
    // 0 to 1008 and rows 550 to 1053.
    float x, y, w, h;
    // Content is in the same canvas coordinates as the bounds, not relative to them. For
    // driveon_png, content 6, 558, 994, 487 starts 6 right and 8 below the bounds and ends at
    // column 1000, 8 short of the bounds' right edge at 1008.
    int contentX, contentY, contentW, contentH;
};

// One row of spriteSpecs: the name used for lookup and the layer's placement.
struct NamedSpriteSpec
{
    // Matched byte for byte by strcmp, so case matters: "VU_png" and "vu_png" are different names.
    const char* name;
    SpriteSpec spec;
};

// 48 entries, one per placed layer; resources such as dial_png or the reel frames have no entry
// and give null from findSpriteSpec. The order here differs from resourceInfos and carries no
// meaning for lookup.
inline constexpr NamedSpriteSpec spriteSpecs[] {
    { "background_jpg", { 1800, 2400, 0, 0, 1800, 2400, 0, 0, 1800, 2400 } },
    { "driveon_png", { 1800, 2400, 0, 550, 1008, 503, 6, 558, 994, 487 } },
    { "driveoff_png", { 1800, 2400, 0, 550, 1009, 503, 5, 558, 996, 487 } },
    { "tapeon_png", { 1800, 2400, 0, 987, 1234, 580, 6, 995, 1220, 564 } },
    { "tapeoff_png", { 1800, 2400, 0, 987, 1234, 580, 6, 995, 1220, 564 } },
    { "boomon_png", { 1800, 2400, 1131, 986, 638, 581, 1140, 994, 621, 565 } },
    { "boomoff_png", { 1800, 2400, 1131, 986, 638, 581, 1140, 995, 621, 564 } },
    { "resampleron_png", { 1800, 2400, 1, 1526, 943, 527, 9, 1534, 926, 511 } },
    { "resampleroff_png", { 1800, 2400, 1, 1526, 943, 527, 9, 1534, 926, 511 } },
    { "compressoron_png", { 1800, 2400, 873, 1527, 897, 527, 882, 1535, 880, 511 } },
    { "compressoroff_png", { 1800, 2400, 874, 1527, 897, 527, 883, 1535, 880, 511 } },
    { "VU_png", { 1800, 2400, 929, 551, 847, 503, 937, 559, 831, 487 } },
    { "IO_png", { 1800, 2400, 1, 2035, 1769, 347, 9, 2043, 1753, 331 } },
    { "IOoff_png", { 1800, 2400, 1, 2035, 1769, 347, 9, 2043, 1753, 331 } },
    { "topbar_new_png", { 1800, 2400, 17, 425, 1767, 141, 26, 434, 1749, 124 } },
    { "EQfill_png", { 1800, 2400, 433, 2163, 673, 102, 441, 2171, 657, 86 } },
    { "EQfilloff_png", { 1800, 2400, 433, 2163, 673, 102, 441, 2171, 657, 86 } },
    { "settingshover_png", { 1800, 2400, 44, 454, 90, 88, 52, 462, 74, 72 } },
    { "arrowlefthover_png", { 1800, 2400, 144, 453, 93, 87, 152, 461, 77, 71 } },
    { "arrowrighthover_png", { 1800, 2400, 618, 454, 96, 86, 626, 462, 80, 70 } },
    { "savebuttonhover_png", { 1800, 2400, 726, 454, 130, 86, 734, 462, 114, 70 } },
    { "presetbarhover_png", { 1800, 2400, 218, 454, 421, 86, 226, 462, 405, 70 } },
    { "globaloff_png", { 1800, 2400, 868, 454, 90, 88, 876, 462, 74, 72 } },
    { "presetwindowblank_png", { 1800, 1355, 15, 135, 1772, 1034, 23, 144, 1756, 1017 } },
    { "pwsaveashover_png", { 1800, 1355, 1147, 635, 298, 152, 1155, 643, 264, 134 } },
    { "pwrenamehover_png", { 1800, 1355, 1423, 636, 275, 151, 1431, 644, 259, 120 } },
    { "pwduplicatehover_png", { 1800, 1355, 1142, 769, 303, 141, 1150, 777, 269, 125 } },
    { "pwdeletehover_png", { 1800, 1355, 1423, 769, 280, 141, 1431, 777, 264, 124 } },
    { "pwstartuphover_png", { 1445, 1088, 917, 725, 228, 112, 925, 733, 212, 95 } },
    { "pwrevealhover_png", { 1800, 1355, 1423, 909, 275, 136, 1431, 917, 259, 120 } },
    { "settings_bg_png", { 1800, 1355, 0, 0, 1800, 1355, 0, 0, 1800, 1355 } },
    { "settings_container_bg_png", { 1800, 1355, 29, 126, 1742, 1213, 37, 134, 1726, 1197 } },
    { "lanternmoth_logo_png", { 1398, 544, 0, 0, 1398, 544, 10, 17, 1383, 523 } },
    { "general_inactive_png", { 1800, 1355, 444, 47, 431, 108, 452, 55, 415, 92 } },
    { "general_active_png", { 1800, 1355, 444, 47, 431, 108, 452, 55, 415, 92 } },
    { "about_inactive_png", { 1800, 1355, 861, 47, 431, 108, 869, 55, 415, 92 } },
    { "about_active_png", { 1800, 1355, 861, 47, 431, 108, 869, 55, 415, 92 } },
    { "closebutton_png", { 1800, 1355, 1674, 30, 93, 93, 1682, 38, 77, 77 } },
    { "general_blank_png", { 1800, 1355, 175, 364, 1465, 843, 183, 372, 1448, 827 } },
    { "_75_png", { 1800, 1355, 227, 489, 286, 175, 235, 497, 248, 159 } },
    { "_100_png", { 1800, 1355, 495, 481, 273, 187, 503, 490, 256, 170 } },
    { "_125_png", { 1800, 1355, 771, 488, 268, 178, 779, 496, 252, 162 } },
    { "_150_png", { 1800, 1355, 1012, 488, 322, 178, 1027, 496, 276, 162 } },
    { "_200_png", { 1800, 1355, 1315, 488, 266, 180, 1323, 496, 250, 164 } },
    { "contactsupport_png", { 1800, 1355, 220, 829, 488, 154, 228, 837, 467, 138 } },
    { "openmanual_png", { 1800, 1355, 652, 829, 471, 154, 664, 837, 451, 138 } },
    { "website_png", { 1800, 1355, 1133, 831, 446, 152, 1141, 839, 430, 136 } },
    { "update_check_png", { 1800, 1355, 985, 1060, 600, 134, 993, 1068, 584, 118 } },
};

// Derived from the array, so adding or removing a row updates it without any other edit.
inline constexpr std::size_t numSpriteSpecs = sizeof (spriteSpecs) / sizeof (spriteSpecs[0]);

// Every embedded resource in build order, with the pixel size the drawing
// code relies on (0 x 0 for the font). Sprite images are exactly their
// design rectangle's size; the rest are listed with their own sizes.
struct ResourceInfo
{
    // Matched exactly by findResourceInfo; also the key that links a resource to its spriteSpecs
    // row.
    const char* name;
    // Pixel size; Bangers_ttf is listed as 0 x 0, so a zero size marks an entry that is not a
    // picture.
    int width, height;
};

// reelFrameNames is declared with this many elements: listing more names fails to compile, while
// listing fewer leaves the trailing elements as null pointers.
inline constexpr int reelFrameCount = 61;
// Shared by all 61 frames and reel_off_png in resourceInfos, so each frame must be exported at 240
// x 247.
inline constexpr int reelWidth = 240, reelHeight = 247;
// Shared by import_png, select_png, export_png, delete_png and cancel_png. The crop below must fit
// inside it: 321 + 1041 = 1362 is at most 1672, and 454 + 207 = 661 is at most 940.
inline constexpr int stripWidth = 1672, stripHeight = 940;

// The part of each preset-window strip that the window shows, in strip pixels.
inline constexpr int stripCropX = 321, stripCropY = 454, stripCropW = 1041, stripCropH = 207;

// The EQ handle's cap across its image (eqhandle_png, eqhandleoff_png), in
// image pixels, and the outline drawn on its edge: the part of the handle a
// user sees and takes hold of, centred where the thumb is.
inline constexpr float eqHandleCapX = 72.0f, eqHandleCapWidth = 56.0f, eqHandleOutline = 2.5f;

// eqhandle_png and eqhandleoff_png are 200 wide, and the cap constants above centre on that width:
// 72 + 56 / 2 = 100. A handle image of a new width needs new cap values. EQfill_png appears in
// both tables with the same 673 x 102.
inline constexpr ResourceInfo resourceInfos[] {
    { "background_jpg", 1800, 2400 },
    { "dial_png", 140, 140 },
    { "switch_png", 62, 91 },
    { "eqslider_png", 673, 102 },
    { "eqhandle_png", 200, 200 },
    { "EQfill_png", 673, 102 },
    { "slider_png", 432, 206 },
    { "modelight_png", 200, 200 },
    { "offknob_png", 140, 140 },
    { "boomsoloon_png", 200, 200 },
    { "boomsolooff_png", 200, 200 },
    { "boomsolomoduleoff_png", 200, 200 },
    { "buttons_glow_png", 552, 351 },
    { "driveon_png", 1008, 503 },
    { "driveoff_png", 1009, 503 },
    { "tapeon_png", 1234, 580 },
    { "tapeoff_png", 1234, 580 },
    { "boomon_png", 638, 581 },
    { "boomoff_png", 638, 581 },
    { "resampleron_png", 943, 527 },
    { "resampleroff_png", 943, 527 },
    { "compressoron_png", 897, 527 },
    { "compressoroff_png", 897, 527 },
    { "VU_png", 847, 503 },
    { "IO_png", 1769, 347 },
    { "IOoff_png", 1769, 347 },
    { "EQfilloff_png", 673, 102 },
    { "eqhandleoff_png", 200, 200 },
    { "eqslideroff_png", 673, 102 },
    { "switchoff_png", 62, 91 },
    { "settingshover_png", 90, 88 },
    { "arrowlefthover_png", 93, 87 },
    { "arrowrighthover_png", 96, 86 },
    { "savebuttonhover_png", 130, 86 },
    { "presetbarhover_png", 421, 86 },
    { "globaloff_png", 90, 88 },
    { "popupsavepresetwindow_png", 600, 324 },
    { "popupsavebuttonhover_png", 244, 68 },
    { "popupcancelbuttonhover_png", 236, 68 },
    { "presetwindowblank_png", 1772, 1034 },
    { "pwsaveashover_png", 298, 152 },
    { "pwrenamehover_png", 275, 151 },
    { "pwduplicatehover_png", 303, 141 },
    { "pwdeletehover_png", 280, 141 },
    { "pwstartuphover_png", 228, 112 },
    { "pwrevealhover_png", 275, 136 },
    { "import_png", stripWidth, stripHeight },
    { "select_png", stripWidth, stripHeight },
    { "export_png", stripWidth, stripHeight },
    { "delete_png", stripWidth, stripHeight },
    { "cancel_png", stripWidth, stripHeight },
    { "topbar_new_png", 1767, 141 },
    { "lanternmoth_logo_png", 1398, 544 },
    { "settings_bg_png", 1800, 1355 },
    { "settings_container_bg_png", 1742, 1213 },
    { "general_active_png", 431, 108 },
    { "general_inactive_png", 431, 108 },
    { "about_active_png", 431, 108 },
    { "about_inactive_png", 431, 108 },
    { "closebutton_png", 93, 93 },
    { "general_blank_png", 1465, 843 },
    { "_75_png", 286, 175 },
    { "_100_png", 273, 187 },
    { "_125_png", 268, 178 },
    { "_150_png", 322, 178 },
    { "_200_png", 266, 180 },
    { "contactsupport_png", 488, 154 },
    { "openmanual_png", 471, 154 },
    { "website_png", 446, 152 },
    { "update_check_png", 600, 134 },
    { "reel_00_png", reelWidth, reelHeight },
    { "reel_01_png", reelWidth, reelHeight },
    { "reel_02_png", reelWidth, reelHeight },
    { "reel_03_png", reelWidth, reelHeight },
    { "reel_04_png", reelWidth, reelHeight },
    { "reel_05_png", reelWidth, reelHeight },
    { "reel_06_png", reelWidth, reelHeight },
    { "reel_07_png", reelWidth, reelHeight },
    { "reel_08_png", reelWidth, reelHeight },
    { "reel_09_png", reelWidth, reelHeight },
    { "reel_10_png", reelWidth, reelHeight },
    { "reel_11_png", reelWidth, reelHeight },
    { "reel_12_png", reelWidth, reelHeight },
    { "reel_13_png", reelWidth, reelHeight },
    { "reel_14_png", reelWidth, reelHeight },
    { "reel_15_png", reelWidth, reelHeight },
    { "reel_16_png", reelWidth, reelHeight },
    { "reel_17_png", reelWidth, reelHeight },
    { "reel_18_png", reelWidth, reelHeight },
    { "reel_19_png", reelWidth, reelHeight },
    { "reel_20_png", reelWidth, reelHeight },
    { "reel_21_png", reelWidth, reelHeight },
    { "reel_22_png", reelWidth, reelHeight },
    { "reel_23_png", reelWidth, reelHeight },
    { "reel_24_png", reelWidth, reelHeight },
    { "reel_25_png", reelWidth, reelHeight },
    { "reel_26_png", reelWidth, reelHeight },
    { "reel_27_png", reelWidth, reelHeight },
    { "reel_28_png", reelWidth, reelHeight },
    { "reel_29_png", reelWidth, reelHeight },
    { "reel_30_png", reelWidth, reelHeight },
    { "reel_31_png", reelWidth, reelHeight },
    { "reel_32_png", reelWidth, reelHeight },
    { "reel_33_png", reelWidth, reelHeight },
    { "reel_34_png", reelWidth, reelHeight },
    { "reel_35_png", reelWidth, reelHeight },
    { "reel_36_png", reelWidth, reelHeight },
    { "reel_37_png", reelWidth, reelHeight },
    { "reel_38_png", reelWidth, reelHeight },
    { "reel_39_png", reelWidth, reelHeight },
    { "reel_40_png", reelWidth, reelHeight },
    { "reel_41_png", reelWidth, reelHeight },
    { "reel_42_png", reelWidth, reelHeight },
    { "reel_43_png", reelWidth, reelHeight },
    { "reel_44_png", reelWidth, reelHeight },
    { "reel_45_png", reelWidth, reelHeight },
    { "reel_46_png", reelWidth, reelHeight },
    { "reel_47_png", reelWidth, reelHeight },
    { "reel_48_png", reelWidth, reelHeight },
    { "reel_49_png", reelWidth, reelHeight },
    { "reel_50_png", reelWidth, reelHeight },
    { "reel_51_png", reelWidth, reelHeight },
    { "reel_52_png", reelWidth, reelHeight },
    { "reel_53_png", reelWidth, reelHeight },
    { "reel_54_png", reelWidth, reelHeight },
    { "reel_55_png", reelWidth, reelHeight },
    { "reel_56_png", reelWidth, reelHeight },
    { "reel_57_png", reelWidth, reelHeight },
    { "reel_58_png", reelWidth, reelHeight },
    { "reel_59_png", reelWidth, reelHeight },
    { "reel_60_png", reelWidth, reelHeight },
    { "reel_off_png", reelWidth, reelHeight },
    { "Bangers_ttf", 0, 0 },
};

// Derived from the array like numSpriteSpecs, but also pinned by the static_assert below.
inline constexpr std::size_t numResources = sizeof (resourceInfos) / sizeof (resourceInfos[0]);
// Any resource added or removed must also change this number, or the build stops here; the count
// then has to agree with the embedded resource set the generator produces.
static_assert (numResources == 133, "the resource set holds 133 resources");

// The reel frames in frame order; a frame index is looked up here, never
// formatted into a name.
inline constexpr const char* reelFrameNames[reelFrameCount] {
    "reel_00_png", "reel_01_png", "reel_02_png", "reel_03_png", "reel_04_png", "reel_05_png", "reel_06_png",
    "reel_07_png", "reel_08_png", "reel_09_png", "reel_10_png", "reel_11_png", "reel_12_png", "reel_13_png",
    "reel_14_png", "reel_15_png", "reel_16_png", "reel_17_png", "reel_18_png", "reel_19_png", "reel_20_png",
    "reel_21_png", "reel_22_png", "reel_23_png", "reel_24_png", "reel_25_png", "reel_26_png", "reel_27_png",
    "reel_28_png", "reel_29_png", "reel_30_png", "reel_31_png", "reel_32_png", "reel_33_png", "reel_34_png",
    "reel_35_png", "reel_36_png", "reel_37_png", "reel_38_png", "reel_39_png", "reel_40_png", "reel_41_png",
    "reel_42_png", "reel_43_png", "reel_44_png", "reel_45_png", "reel_46_png", "reel_47_png", "reel_48_png",
    "reel_49_png", "reel_50_png", "reel_51_png", "reel_52_png", "reel_53_png", "reel_54_png", "reel_55_png",
    "reel_56_png", "reel_57_png", "reel_58_png", "reel_59_png", "reel_60_png",
};

// Returns the spec of the first row whose name matches, or null. The pointer refers to constexpr
// static data and stays valid for the whole program.
inline const SpriteSpec* findSpriteSpec (const char* name) noexcept
{
    // strcmp on a null pointer is undefined, so null is answered before the scan.
    if (name == nullptr)
        return nullptr;

    // A linear scan over 48 rows per call; callers in a hot path should keep the pointer rather
    // than look it up each time.
    for (const auto& entry : spriteSpecs)
        if (std::strcmp (entry.name, name) == 0)
            return &entry.spec;

    // Unknown names, including any resource that has no placement, end here.
    return nullptr;
}

// Same scan as findSpriteSpec, over the 133 resources, but returns the whole entry so the caller
// also gets the stored name pointer.
inline const ResourceInfo* findResourceInfo (const char* name) noexcept
{
    // Same null guard as findSpriteSpec, for the same strcmp reason.
    if (name == nullptr)
        return nullptr;

    // The first match wins; the reel frames come late in the table, so they cost the longest
    // scans.
    for (const auto& entry : resourceInfos)
        if (std::strcmp (entry.name, name) == 0)
            return &entry;

    // A name not in the table, for example one built with a different case or suffix, gives null,
    // and callers must check for it.
    return nullptr;
}
} // namespace Lanternmoth::Art
