#pragma once

#include "tests/support/QuietX11.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <ostream>

// Readable test failures.
namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo (const StringArray& a, std::ostream* os)
{
    *os << "{ \"" << a.joinIntoString ("\", \"").toStdString() << "\" }";
}
template <typename T>
void PrintTo (const Rectangle<T>& r, std::ostream* os)
{
    *os << r.toString().toStdString();
}
template <typename T>
void PrintTo (const Point<T>& p, std::ostream* os)
{
    *os << p.toString().toStdString();
}
} // namespace juce

namespace Lanternmoth::Testing
{
// A stand-in for the editor: a real top-level window on the (Xvfb) desktop
// whose children are the overlays under test. Mouse events go in through the
// window's peer, as the windowing system delivers them, so hit testing and
// the press-release pairing are the framework's own.
class SettingsTestHost : public juce::Component
{
public:
    explicit SettingsTestHost (int width = 600, int height = 800, bool onDesktop = true);
    ~SettingsTestHost() override;

    // Gives every child the whole area, as the editor's resized does.
    void resized() override;

    // A plain stand-in for the editor's art, so the overlays' backdrop shows.
    void paint (juce::Graphics& g) override;

    void moveTo (juce::Point<int> position);
    void press (juce::Point<int> position);
    void dragTo (juce::Point<int> position);
    void release (juce::Point<int> position);
    void click (juce::Point<int> position);

    // The window and its children painted into an image.
    juce::Image snapshot();

    // Writes a PNG into "overlay-snapshots" beside the test program; returns it.
    static juce::File savePng (const juce::Image& image, const juce::String& name);

private:
    void send (juce::Point<int> position, juce::ModifierKeys modifiers);
    juce::int64 clockMs = 0;
};
} // namespace Lanternmoth::Testing
