/*
 * Tests DrumBussMath's saturatingTanh and its four-lane form saturatingTanh4 against std::tanh
 * evaluated in double. A dense sweep over about -20 to 20 must keep the worst absolute error below
 * 2e-7 in both forms. Zero, a tiny value, huge values and the infinities must map exactly to their
 * listed results, and NaN must stay NaN.
 */
#include "engine/DrumBussMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Math = Lanternmoth::DrumBussMath;

TEST (DrumBussMath, TanhStaysWithinTwoTenMillionthsOfTheLibraryInBothForms)
{
    double worstScalar = 0.0, worstVector = 0.0;
    // Stepping by 4 with lanes i..i+3 covers every integer from -2000000 to 2000003 exactly once,
    // so inputs are spaced 1e-5 apart.
    for (int i = -2000000; i <= 2000000; i += 4)
    {
        Math::Float4 x {};
        for (int lane = 0; lane < 4; ++lane)
            x[lane] = (float) (i + lane) * 1.0e-5f; // -20 .. 20, dense around the branch points
        const auto y = Math::saturatingTanh4 (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            const double exact = std::tanh ((double) x[lane]);
            worstScalar = std::max (worstScalar, std::abs ((double) Math::saturatingTanh (x[lane]) - exact));
            worstVector = std::max (worstVector, std::abs ((double) y[lane] - exact));
        }
    }
    EXPECT_LT (worstScalar, 2.0e-7);
    EXPECT_LT (worstVector, 2.0e-7);
}

TEST (DrumBussMath, TanhOfSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float in[] { 0.0f, 1.0e-30f, inf, -inf, 1.0e30f, -1.0e30f };
    const float out[] { 0.0f, 1.0e-30f, 1.0f, -1.0f, 1.0f, -1.0f };
    for (size_t i = 0; i < std::size (in); ++i)
    {
        SCOPED_TRACE (in[i]);
        // The tiny input must come back unchanged, and huge or infinite inputs exactly ±1, in the
        // scalar and the vector form alike.
        EXPECT_EQ (Math::saturatingTanh (in[i]), out[i]);
        EXPECT_EQ (Math::saturatingTanh4 (Math::splat4 (in[i]))[0], out[i]);
    }
    EXPECT_TRUE (std::isnan (Math::saturatingTanh (nan)));
    // Lane 2 is checked here, while the finite cases check lane 0.
    EXPECT_TRUE (std::isnan (Math::saturatingTanh4 (Math::splat4 (nan))[2]));
}
