#pragma once

#include <cmath>

namespace Lanternmoth
{
// The result of a costly function of one setting, worked out again only when
// the setting changes: settings read at every block mostly stay put, and
// small blocks should not pay for the same powers and exponentials each time.
template <typename Result>
class LastResult
{
public:
    // f (x), from the last call's result when x is the same value.
    template <typename Function>
    const Result& operator() (float x, Function&& f)
    {
        if (! (x == input)) // NaN never matches: always worked out
        {
            input = x;
            result = f (x);
        }
        return result;
    }

    // The next call works the result out whatever its setting (the function
    // itself changed, as a new sample rate changes it).
    void forget() noexcept { input = std::nanf (""); }

private:
    float input = std::nanf ("");
    Result result {};
};
} // namespace Lanternmoth
