#pragma once

// The editor's colours (ARGB), named once for the look-and-feel, the painting
// code and the overlays.

#include <cstdint>

namespace Lanternmoth::Palette
{
inline constexpr std::uint32_t ink = 0xff23120a;
inline constexpr std::uint32_t umber = 0xff3d2614;
inline constexpr std::uint32_t amber = 0xfff5b832;
inline constexpr std::uint32_t red = 0xffaa2818;
inline constexpr std::uint32_t cream = 0xfff5e6c8;
inline constexpr std::uint32_t paper = 0xfffcf3da;
inline constexpr std::uint32_t headerBand = 0xffe8d4a8; // also the settings' drawn inactive tabs

// A palette colour at another opacity (0 to 255).
constexpr std::uint32_t withAlpha (std::uint32_t argb, std::uint8_t alpha) noexcept
{
    return (argb & 0x00ffffffu) | ((std::uint32_t) alpha << 24);
}

// Painting of the main window.
inline constexpr std::uint32_t fallbackBackground = 0xff000000;
inline constexpr std::uint32_t badgeRing = 0xfffcf3da;
inline constexpr std::uint32_t badgeDot = 0xffaa2818;
inline constexpr std::uint32_t vuNeedle = 0xff1d1d1d;
inline constexpr std::uint32_t compGauge = 0xb4dc3228;
inline constexpr std::uint32_t presetName = 0xff2b1908;
inline constexpr std::uint32_t hoverBar = 0x99000000;
inline constexpr std::uint32_t hoverText = 0xfffcf3da;
inline constexpr std::uint32_t readoutFace = 0xfff5e6c8;
inline constexpr std::uint32_t readoutOutline = 0xff3d2614;
inline constexpr std::uint32_t readoutText = 0xff23120a;

// Painting of the overlays.
inline constexpr std::uint32_t popupInk = 0xff191916;      // the popup art's frames, the cards' titles and labels
inline constexpr std::uint32_t popupBackdrop = 0xa50c0804; // behind the two prompts and the save popup
inline constexpr std::uint32_t settingsBackdrop = 0x96000000;
inline constexpr std::uint32_t browserBackdrop = 0x82000000;
inline constexpr std::uint32_t settingsShadow = 0x80000000; // under the settings card
inline constexpr std::uint32_t promptShadow = 0x8c000000;   // under the update prompt's card
inline constexpr std::uint32_t redHovered = 0xffbc574a;     // red through the settings' hover lightening (0.78125)
inline constexpr std::uint32_t artButtonHover = 0x21ffffff; // over a lit button of the settings art
inline constexpr std::uint32_t thanksGreen = 0xff2f9e44;    // the crash prompt's "THANKS!"
} // namespace Lanternmoth::Palette
