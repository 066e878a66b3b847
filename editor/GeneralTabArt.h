#pragma once

// The ten sprites of the settings window's General tab: the whole tab, the
// five GUI-scale buttons, contact support, the manual, the web site and the
// update check, in that order.

#include "editor/Sprite.h"

#include <array>

namespace Lanternmoth::Art
{
struct GeneralTabArt
{
    enum Index
    {
        blank,
        scale75,
        scale100,
        scale125,
        scale150,
        scale200,
        contactSupport,
        openManual,
        website,
        updateCheck,
        count
    };

    // Resource names in sprite order.
    static constexpr const char* names[count] { "general_blank_png",  "_75_png",        "_100_png",
                                                "_125_png",           "_150_png",       "_200_png",
                                                "contactsupport_png", "openmanual_png", "website_png",
                                                "update_check_png" };

    GeneralTabArt() = default;
    GeneralTabArt (const GeneralTabArt&) = default;
    GeneralTabArt& operator= (const GeneralTabArt&) = default;

    // Moving a bundle in swaps the images (the old ones leave with the
    // other bundle) and copies the rectangles.
    GeneralTabArt (GeneralTabArt&& other) noexcept { *this = std::move (other); }
    GeneralTabArt& operator= (GeneralTabArt&& other) noexcept
    {
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            std::swap (sprites[i].image, other.sprites[i].image);
            sprites[i].bounds = other.sprites[i].bounds;
            sprites[i].canvas = other.sprites[i].canvas;
            sprites[i].contentBounds = other.sprites[i].contentBounds;
        }
        return *this;
    }

    Sprite& operator[] (size_t index) { return sprites[index]; }
    const Sprite& operator[] (size_t index) const { return sprites[index]; }

    std::array<Sprite, count> sprites;
};
} // namespace Lanternmoth::Art
