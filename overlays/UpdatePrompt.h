#pragma once

// The card that offers a newer version: installed and latest version, what
// the download does, the release notes, and LATER, DOWNLOAD UPDATE and
// "Skip this version". Custom-painted; a click acts on release (the press
// position does not matter), Escape is LATER.

#include "overlays/PromptCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Lanternmoth
{
class UpdatePrompt : public PromptCard
{
public:
    // The three choices, set once by the editor.
    std::function<void()> onLater;
    std::function<void()> onSkip;
    std::function<void (juce::String link)> onDownload;

    struct Metrics
    {
        int cardWidth = 0;
        float scale = 1.0f;
        int padX = 0, padY = 0, gap = 0;
        int titleHeight = 0, versionsHeight = 0, explanationHeight = 0, notesHeight = 0;
        int buttonsHeight = 0, skipHeight = 0, cardHeight = 0;
    };

    static constexpr int maxNotesLength = 160;

    UpdatePrompt();
    ~UpdatePrompt() override;

    void setVersions (const juce::String& installed, const juce::String& latest);
    void setDownloadUrl (const juce::String& url);
    void setNotes (const juce::String& text);

    // Blanks collapsed to one space, other control and non-ASCII characters
    // dropped, trimmed, at most 160 characters (157 and "...").
    static juce::String cleanNotes (const juce::String& text);

    Metrics getMetrics() const;
    void layout() override;

    const juce::String& getInstalledVersion() const noexcept { return installedVersion; }
    const juce::String& getLatestVersion() const noexcept { return latestVersion; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }
    const juce::String& getNotes() const noexcept { return notes; }
    juce::Rectangle<int> getLaterBounds() const noexcept { return laterBounds; }
    juce::Rectangle<int> getDownloadBounds() const noexcept { return downloadBounds; }
    juce::Rectangle<int> getSkipBounds() const noexcept { return skipBounds; }

    // juce::Component
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::Point<int> getCardSize() const override;
    void drawButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool primary, bool hovered,
                     bool pressed) const;

    juce::String installedVersion, latestVersion, downloadUrl, notes;
    juce::Rectangle<int> titleRow, versionsRow, explanationRow, notesRow;
    juce::Rectangle<int> laterBounds, downloadBounds, skipBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePrompt)
};
} // namespace Lanternmoth
