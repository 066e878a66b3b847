/*
 * Hosts overlays in a real window and lets tests act on them through that window. The constructor
 * sizes the window and, if asked, puts it on the desktop and starts a millisecond clock. Each
 * mouse helper feeds one or two events through the window's peer, advancing that clock one second
 * per event; press, drag and release only make sense in that order. snapshot and savePng turn what
 * the window shows into an image and a file.
 */
#include "overlays/tests/SettingsTestHost.h"

#include "tests/support/MessageLoopWait.h"
#include "tests/support/RequiredDisplay.h"

#include <gtest/gtest.h>

namespace Lanternmoth::Testing
{
SettingsTestHost::SettingsTestHost (int width, int height, bool onDesktop)
{
    installQuietX11ErrorHandler();
    setSize (width, height);
    if (onDesktop)
    {
        // Only a window on the desktop gets a peer, and send asserts on one, so a host made with
        // onDesktop false cannot take mouse events.
        requireDisplay();
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }
    clockMs = juce::Time::currentTimeMillis();
}

SettingsTestHost::~SettingsTestHost()
{
    removeFromDesktop();
    deliverPostedMessages();
}

void SettingsTestHost::resized()
{
    // Each child gets the full bounds, so an overlay must place its own content inside the window.
    for (auto* child : getChildren())
        child->setBounds (getLocalBounds());
}

void SettingsTestHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff8a7358));
    g.setColour (juce::Colour (0xff5d4a36));
    // Stripes 20 pixels tall, one every 40 pixels: 800 pixels of height gives 20 of them.
    for (int y = 0; y < getHeight(); y += 40)
        g.fillRect (0, y, getWidth(), 20);
}

void SettingsTestHost::send (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    auto* peer = getPeer();
    // ASSERT_NE leaves only send, not the whole test, when there is no peer.
    ASSERT_NE (peer, nullptr) << "the host is not on the desktop";
    // Far apart in time, so that no two clicks make a double click.
    clockMs += 1000;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            clockMs);
}

void SettingsTestHost::moveTo (juce::Point<int> position) { send (position, {}); }

void SettingsTestHost::press (juce::Point<int> position)
{
    // A buttonless move to the same point comes before the button goes down.
    send (position, {});
    // The peer sees no buttons and then the left button held, which makes a press.
    send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

void SettingsTestHost::dragTo (juce::Point<int> position)
{
    send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

void SettingsTestHost::release (juce::Point<int> position) { send (position, {}); }

void SettingsTestHost::click (juce::Point<int> position)
{
    press (position);
    release (position);
}

juce::Image SettingsTestHost::snapshot() { return createComponentSnapshot (getLocalBounds(), true, 1.0f); }

juce::File SettingsTestHost::savePng (const juce::Image& image, const juce::String& name)
{
    // Beside the test program, in the build folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("overlay-snapshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // Removing the old file first means a failed open leaves no stale image behind; the file is
    // returned even then.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}
} // namespace Lanternmoth::Testing
