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
inline constexpr std::uint32_t headerBand = 0xffe8d4a8;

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
} // namespace Lanternmoth::Palette
