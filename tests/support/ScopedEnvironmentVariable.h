#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace Lanternmoth::Testing
{
// Sets (or, given no value, removes) an environment variable for the life of
// the object, then puts back what was there.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
    {
        if (const char* old = std::getenv (variableName))
            saved = old;
        set (value);
    }

    ~ScopedEnvironmentVariable() { set (saved); }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    void set (const std::optional<std::string>& value) const
    {
        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    std::string name;
    std::optional<std::string> saved;
};
} // namespace Lanternmoth::Testing
