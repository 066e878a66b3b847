/*
 * Draws and drives the crash-report card: a note field, a hideable read-only preview of the
 * report, and buttons that follow the Offer, Sending, Sent and Failed states. getMetrics sizes
 * every row from the component's width and height, layout cuts those rows out of the card and
 * places the two text editors, and paint draws into them while rebuilding the click regions that
 * mouseUp hit-tests. Send results pass through showSendStatus and timerStep, which hold an outcome
 * until the sending state has been visible long enough. Every user choice leaves through the
 * onSend, onNotNow and onNeverAsk callbacks.
 */
#include "overlays/CrashReportPrompt.h"

#include "editor/Palette.h"

namespace Lanternmoth
{
namespace
{
// Palette colours at reduced alpha; placeholder and never-ask text are the faintest, body and
// preview text nearly opaque.
constexpr juce::uint32 bodyColour = Palette::withAlpha (Palette::ink, 0xe0);
constexpr juce::uint32 toggleColour = Palette::withAlpha (Palette::umber, 0xd9);
constexpr juce::uint32 neverAskColour = Palette::withAlpha (Palette::ink, 0x80);
constexpr juce::uint32 placeholderColour = Palette::withAlpha (Palette::ink, 0x73);
constexpr juce::uint32 previewTextColour = Palette::withAlpha (Palette::ink, 0xd9);
constexpr juce::uint32 thumbColour = Palette::withAlpha (Palette::umber, 0x8c);

// Used only in the offer state, and only when setTitleAndBody left the custom texts empty; the
// other states always show their fixed texts.
const char* const offerTitle = "UNEXPECTED SHUTDOWN";
const char* const offerBody = "Lanternmoth didn't shut down cleanly last time. You can send the activity log so it "
                              "gets fixed. Nothing is sent unless you press SEND.";
const char* const sendingBody = "Uploading the report. This takes a moment.";
const char* const sentBody = "The report is on its way. It genuinely helps - this is how the crash gets tracked down.";
const char* const failedBody = "The report didn't upload - you're probably offline. Nothing was sent, and nothing is "
                               "stored anywhere but on this machine.";

// The editor gets no fill and no outline of its own, so the frame that paint draws behind it shows
// through; only the selection keeps palette colours.
void makeTransparentFrame (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::amber));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (Palette::ink));
}

// Recurses because the editor's scroll bars sit among its descendants rather than as direct
// members; it runs again after text and layout changes so any bar present by then is coloured too.
void styleScrollBarsOf (juce::Component& component)
{
    if (auto* bar = dynamic_cast<juce::ScrollBar*> (&component))
    {
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
        bar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    }
    for (auto* child : component.getChildren())
        styleScrollBarsOf (*child);
}
} // namespace

CrashReportPrompt::CrashReportPrompt()
{
    noteEditor.setTitle ("Optional report note");
    noteEditor.setMultiLine (false);
    noteEditor.setReturnKeyStartsNewLine (false);
    noteEditor.setIndents (0, 0);
    noteEditor.setTextToShowWhenEmpty ("What were you doing? (optional)", juce::Colour (placeholderColour));
    // Typing and pasting stop at maxNoteLength (500) characters, which bounds what onSend
    // receives.
    noteEditor.setInputRestrictions (maxNoteLength);
    noteEditor.setJustification (juce::Justification::centredLeft);
    makeTransparentFrame (noteEditor);
    noteEditor.setColour (juce::TextEditor::textColourId, juce::Colour (Palette::ink));
    // The field keeps Escape for itself: it dismisses the card from there too.
    noteEditor.onEscapeKey = [this] { dismiss(); };
    addAndMakeVisible (noteEditor);

    previewEditor.setTitle ("Exact report contents");
    // Word-wrapped, so long log lines wrap instead of scrolling sideways.
    previewEditor.setMultiLine (true, true);
    previewEditor.setReadOnly (true);
    previewEditor.setScrollbarsShown (true);
    previewEditor.setCaretVisible (false);
    makeTransparentFrame (previewEditor);
    previewEditor.setColour (juce::TextEditor::textColourId, juce::Colour (previewTextColour));
    previewEditor.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
    // Added hidden: only layout makes it visible, and only while the preview is toggled on and has
    // room.
    addChildComponent (previewEditor);
    styleScrollBars();
}

CrashReportPrompt::~CrashReportPrompt() = default;

void CrashReportPrompt::setArt (Art::PopupArt newArt)
{
    art = std::move (newArt);
    repaint();
}

void CrashReportPrompt::setState (State newState)
{
    // Cleared before the equality test, so even setting the current state again drops an outcome
    // waiting for timerStep.
    heldOutcome.reset();
    if (newState == state)
        return;

    state = newState;
    // The note field exists only in the offer, and getMetrics counts its row only then, so the
    // card is laid out again.
    const bool offer = state == State::Offer;
    noteEditor.setEnabled (offer);
    noteEditor.setVisible (offer);
    layout();
    repaint();
}

void CrashReportPrompt::showSendStatus (State status, const juce::String& sendReference, double nowMs)
{
    switch (status)
    {
        case State::Sending:
            // The clock starts only on entering Sending, so a repeated Sending report does not
            // extend the minimum display time.
            if (state != State::Sending)
                sendingShownAt = nowMs;
            setReference ({});
            setState (State::Sending);
            break;
        case State::Sent:
        case State::Failed:
            // An outcome with no send on screen, for example after the card returned to the offer,
            // is ignored.
            if (state != State::Sending)
                break;
            // Held, then tried at once: with Sending shown at 1000 ms, a Failed at 1200 ms waits
            // (200 < 500) and the first timerStep at 1500 ms or later shows it, while a Sent at
            // 1700 ms shows immediately.
            heldOutcome = Outcome { status, sendReference };
            timerStep (nowMs);
            break;
        case State::Offer:
            setReference ({});
            setState (State::Offer);
            break;
    }
}

void CrashReportPrompt::timerStep (double nowMs)
{
    // Nothing is held, or the sending state has not yet been visible for minSendingShownMs.
    if (! heldOutcome.has_value() || nowMs - sendingShownAt < minSendingShownMs)
        return;
    // Copied out because setState clears heldOutcome; the reference is set first so the new
    // state's repaint already shows it.
    const auto outcome = *heldOutcome;
    setReference (outcome.reference);
    setState (outcome.state);
}

void CrashReportPrompt::setTitleAndBody (const juce::String& title, const juce::String& body)
{
    customTitle = title;
    customBody = body;
    repaint();
}

void CrashReportPrompt::setReference (const juce::String& newReference)
{
    reference = newReference;
    repaint();
}

void CrashReportPrompt::setPreviewText (const juce::String& text)
{
    previewText = text;
    previewEditor.setText (text, false);
    previewEditor.setCaretPosition (0);
    styleScrollBars();
    repaint();
}

void CrashReportPrompt::styleScrollBars() { styleScrollBarsOf (previewEditor); }

juce::String CrashReportPrompt::getTitleText() const
{
    switch (state)
    {
        case State::Sending: return "SENDING...";
        case State::Sent: return "THANKS!";
        case State::Failed: return "COULDN'T SEND";
        case State::Offer: break;
    }
    // Only the offer honours a custom title, so the diagnostics use still shows the standard
    // sending texts.
    return customTitle.isNotEmpty() ? customTitle : juce::String (offerTitle);
}

juce::String CrashReportPrompt::getBodyText() const
{
    switch (state)
    {
        case State::Sending: return sendingBody;
        case State::Sent:
            // Sent appends the send's reference after two spaces, or nothing when the send
            // returned none.
            return juce::String (sentBody) + (reference.isNotEmpty() ? "  Reference: " + reference : juce::String());
        case State::Failed: return failedBody;
        case State::Offer: break;
    }
    return customBody.isNotEmpty() ? customBody : juce::String (offerBody);
}

//==============================================================================
// Geometry

CrashReportPrompt::Metrics CrashReportPrompt::getMetrics() const
{
    Metrics m;
    const int W = getWidth(), H = getHeight();
    // A component not yet sized gets all-zero metrics with scale 1, which make the card size zero.
    if (W <= 0 || H <= 0)
        return m;

    // Width is 56% of the component, but on narrow ones up to 80% capped at 240 px: W=1000 gives
    // 560, W=300 gives 240, W=200 gives 160.
    m.cardWidth = juce::jmax (juce::roundToInt ((float) W * 0.56f),
                              juce::jmin (juce::roundToInt ((float) W * 0.8f), 240));
    // Sizes below scale from a 300 px reference width, each with a pixel floor; at width 560 scale
    // is about 1.867, padY 34, gap 19, title 45, body 134, note 63, toggle 37, never-ask 30.
    m.scale = (float) m.cardWidth / 300.0f;
    const float s = m.scale;
    // The header keeps a 137:1800 ratio to the width, 43 px at width 560.
    m.headerHeight = juce::roundToInt ((float) m.cardWidth * 137.0f / 1800.0f);
    m.padX = juce::jmax (juce::roundToInt (18.0f * s), 12);
    m.padY = juce::jmax (juce::roundToInt (18.0f * s), 10);
    m.gap = juce::jmax (juce::roundToInt (10.0f * s), 5);
    m.titleHeight = juce::jmax (juce::roundToInt (24.0f * s), 18);
    m.bodyHeight = juce::jmax (juce::roundToInt (72.0f * s), 68);
    m.noteHeight = juce::jmax (juce::roundToInt (34.0f * s), 28);
    m.toggleHeight = juce::jmax (juce::roundToInt (20.0f * s), 16);
    m.buttonsHeight = m.noteHeight;
    m.neverAskHeight = juce::jmax (juce::roundToInt (16.0f * s), 14);

    // At width 560 this sums to 496, and in the offer plus 19 + 63 for the note row, 578.
    int sum = m.headerHeight + 2 * m.padY + 4 * m.gap + m.titleHeight + m.bodyHeight + m.toggleHeight + m.buttonsHeight
              + m.neverAskHeight;
    if (state == State::Offer)
        sum += m.gap + m.noteHeight;
    // The card may use 92% of the height, 736 px for H=800.
    const int maxH = juce::roundToInt ((float) H * 0.92f);

    int extra = 0;
    if (previewShown)
    {
        // The preview wants 140 px at scale 1 but takes only what fits under maxH after its gap:
        // 736 - 19 - 578 leaves 139, so the card comes to exactly 736. A remainder below one gives
        // height 0 and no extra rows, and layout then keeps the editor hidden.
        const int p = juce::jmin (juce::jmax (juce::roundToInt (140.0f * s), 60), maxH - m.gap - sum);
        m.previewHeight = juce::jmax (p, 0);
        if (p >= 1)
            extra = m.gap + m.previewHeight;
    }
    // Capped again because the base rows alone can exceed maxH on short windows.
    m.cardHeight = juce::jmin (sum + extra, maxH);
    return m;
}

juce::Point<int> CrashReportPrompt::getCardSize() const
{
    const auto m = getMetrics();
    return { m.cardWidth, m.cardHeight };
}

void CrashReportPrompt::layout()
{
    const auto card = getCardBounds();
    // With no card every stored rectangle empties, so the bound getters report nothing stale and
    // the preview hides.
    if (card.isEmpty())
    {
        titleRow = bodyRow = {};
        sendBounds = secondaryBounds = neverAskBounds = previewToggleBounds = closeBounds = {};
        previewEditor.setVisible (false);
        return;
    }

    const auto m = getMetrics();
    // Rows are taken from the top (header, title, body, the note in the offer, the preview link)
    // and from the bottom (never-ask, gap, buttons, gap); what remains holds the preview.
    Rows rows (card, m.padX, m.padY);
    rows.takeTop (m.headerHeight);
    titleRow = rows.takeTop (m.titleHeight, m.gap);
    bodyRow = rows.takeTop (m.bodyHeight, m.gap);

    if (state == State::Offer)
    {
        noteEditor.setBounds (rows.takeTop (m.noteHeight, m.gap));
        // applyFontToAllText as well as setFont, since setFont alone affects only text typed
        // afterwards.
        const auto noteFont = juce::Font (juce::jmax (14.0f * m.scale, 12.0f));
        noteEditor.setFont (noteFont);
        noteEditor.applyFontToAllText (noteFont);
        // The left inset as an indent rather than a border: the framework
        // draws the placeholder at the indent and ignores the border.
        const int side = juce::roundToInt (8.0f * m.scale);
        noteEditor.setIndents (side, 0);
        noteEditor.setBorder (juce::BorderSize<int> (0, 0, 0, side));
    }

    // The close button uses its own unit of width/400: 29 units in from the right edge, 6.5 down,
    // 23 square; at width 560 that is 32 px.
    const float u = (float) m.cardWidth / 400.0f;
    closeBounds = { juce::roundToInt ((float) card.getX() + (float) m.cardWidth - 29.0f * u),
                    juce::roundToInt ((float) card.getY() + 6.5f * u), juce::roundToInt (23.0f * u),
                    juce::roundToInt (23.0f * u) };

    previewToggleBounds = rows.takeTop (m.toggleHeight, m.gap);
    neverAskBounds = rows.takeBottom (m.neverAskHeight);
    rows.takeBottom (m.gap);

    const auto buttons = rows.takeBottom (m.buttonsHeight);
    const int x = buttons.getX(), y = buttons.getY(), w = buttons.getWidth(), h = buttons.getHeight();
    if (state == State::Offer)
    {
        // Two equal halves with the leftover between them, the send button right-aligned: for
        // w=492 and gap 19, half is 236 and send starts at x+256, leaving 20 px between.
        const int half = (w - m.gap) / 2;
        secondaryBounds = { x, y, juce::jmin (w, half), h };
        const int sendW = juce::jmin (w - secondaryBounds.getWidth(), half);
        sendBounds = { x + w - sendW, y, sendW, h };
    }
    else
    {
        // Other states show one button, 45% of the card width but never wider than the row,
        // centred; sendBounds empties so drawButton skips it.
        const int closeW = juce::jmin (juce::roundToInt ((float) m.cardWidth * 0.45f), w);
        secondaryBounds = { x + (w - closeW) / 2, y, closeW, h };
        sendBounds = {};
    }

    rows.takeBottom (m.gap);
    const auto preview = rows.getRemaining();
    // The remainder can be empty when the card hit its height cap, so its size is checked as well
    // as the metrics.
    const bool showPreview = previewShown && m.previewHeight > 0 && preview.getWidth() > 0 && preview.getHeight() > 0;
    previewEditor.setVisible (showPreview);
    if (showPreview)
    {
        previewEditor.setBounds (preview);
        const int border = juce::roundToInt (10.0f * m.scale);
        previewEditor.setBorder (juce::BorderSize<int> (border));
        // Size is 11 per scale unit, kept between 10 and 12 times the scale (never below 12):
        // scale 1.867 gives about 20.5, scale 0.8 gives 10.
        const auto font = juce::Font (juce::Font::getDefaultMonospacedFontName(),
                                      juce::jlimit (10.0f, 12.0f * juce::jmax (m.scale, 1.0f), 11.0f * m.scale),
                                      juce::Font::plain);
        previewEditor.setFont (font);
        previewEditor.applyFontToAllText (font);
        styleScrollBars();
    }
}

//==============================================================================
// Painting

void CrashReportPrompt::drawButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text,
                                    bool primary) const
{
    // Empty rectangles, such as sendBounds outside the offer, draw nothing.
    if (r.getWidth() < 1 || r.getHeight() < 1)
        return;

    // The hover and press look come from hoverPoint and pressPoint; the label fills 56% of the
    // button height on one fitted line.
    Art::drawPopupButton (art, g, r.toFloat(), primary, r.contains (hoverPoint), r.contains (pressPoint), true, false);
    g.setColour (juce::Colour (Palette::popupInk));
    g.setFont (makeFont (0.56f * (float) r.getHeight()));
    g.drawFittedText (text, r, juce::Justification::centred, 1);
}

void CrashReportPrompt::dismiss()
{
    // The callback is copied before the call, so a handler that reassigns or clears onNotNow does
    // not destroy the function while it runs.
    if (auto notNow = onNotNow)
        notNow();
}

void CrashReportPrompt::sendNote()
{
    // The Failed state's TRY AGAIN also sends through here, with the text the hidden note editor
    // still holds.
    if (auto send = onSend)
        send (noteEditor.getText().trim());
}

void CrashReportPrompt::paint (juce::Graphics& g)
{
    // Regions are rebuilt on every paint in draw order (close, preview link, buttons, never-ask),
    // and mouseUp tests them newest first.
    clearClickRegions();
    fillBackdrop (g);

    const auto card = getCardBounds();
    if (card.isEmpty())
        return;

    const auto m = getMetrics();
    const auto cf = card.toFloat();
    // A custom title marks the diagnostics use, which gets its own header label.
    Art::drawPopupChrome (art, g, cf, customTitle.isNotEmpty() ? "DIAGNOSTICS" : "CRASH REPORT",
                          makeFont ((float) m.cardWidth * 23.0f / 400.0f));

    Art::drawPopupCloseButton (art, g, cf, closeBounds.contains (hoverPoint), closeBounds.contains (pressPoint));
    addClickRegion (closeBounds, [this] { dismiss(); });

    // The editors paint no frame of their own, so their frames are drawn here as non-primary
    // button art, the note's lit while it or a child has focus.
    if (noteEditor.isVisible())
        Art::drawPopupButton (art, g, noteEditor.getBounds().toFloat(), false, false, false, true,
                              noteEditor.hasKeyboardFocus (true));
    if (previewEditor.isVisible())
        Art::drawPopupButton (art, g, previewEditor.getBounds().toFloat(), false, false, false, true, false);

    g.setColour (juce::Colour (state == State::Sent ? Palette::thanksGreen : Palette::popupInk));
    g.setFont (makeFont ((float) m.titleHeight * 0.95f));
    g.drawFittedText (getTitleText(), titleRow, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (bodyColour));
    g.setFont (juce::Font (juce::jmax (13.0f * m.scale, 12.0f)));
    // The body may wrap to six lines inside bodyRow.
    g.drawFittedText (getBodyText(), bodyRow, juce::Justification::topLeft, 6);

    // Empty only when layout found no card.
    if (! previewToggleBounds.isEmpty())
    {
        const auto row = previewToggleBounds;
        const juce::String text (previewShown ? "HIDE WHAT GETS SENT" : "SEE EXACTLY WHAT GETS SENT");
        const auto font = makeFont (
            juce::jlimit (10.0f, 19.0f * juce::jmax (m.scale, 1.0f), 0.8f * (float) row.getHeight()));
        g.setColour (juce::Colour (row.contains (hoverPoint) ? Palette::red : toggleColour));
        g.setFont (font);
        g.drawFittedText (text, row, juce::Justification::centredLeft, 1);
        // A 1 px underline two pixels above the row bottom, as wide as the text but never past the
        // row.
        g.fillRect (row.getX(), row.getBottom() - 2,
                    juce::jmin (juce::roundToInt (font.getStringWidthFloat (text)), row.getWidth()), 1);
        // Toggling lays out again because getMetrics then adds or drops the preview's height.
        addClickRegion (row,
                        [this]
                        {
                            previewShown = ! previewShown;
                            layout();
                            repaint();
                        });
    }

    // Sending shares CLOSE with Sent, so the user can leave while the upload runs; Failed's only
    // button sends again.
    switch (state)
    {
        case State::Offer:
            drawButton (g, secondaryBounds, "NOT NOW", false);
            addClickRegion (secondaryBounds, [this] { dismiss(); });
            drawButton (g, sendBounds, "SEND REPORT", true);
            addClickRegion (sendBounds, [this] { sendNote(); });
            break;
        case State::Sending:
        case State::Sent:
            drawButton (g, secondaryBounds, "CLOSE", false);
            addClickRegion (secondaryBounds, [this] { dismiss(); });
            break;
        case State::Failed:
            drawButton (g, secondaryBounds, "TRY AGAIN", true);
            addClickRegion (secondaryBounds, [this] { sendNote(); });
            break;
    }

    if (state == State::Offer && ! neverAskBounds.isEmpty())
    {
        const auto row = neverAskBounds;
        g.setColour (juce::Colour (row.contains (hoverPoint) ? Palette::red : neverAskColour));
        g.setFont (
            juce::Font (juce::jlimit (9.0f, 13.0f * juce::jmax (m.scale, 1.0f), 0.72f * (float) row.getHeight())));
        g.drawFittedText ("Don't ask me again", row, juce::Justification::centredLeft, 1);
        addClickRegion (row,
                        [this]
                        {
                            if (auto never = onNeverAsk)
                                never();
                        });
    }
}

//==============================================================================
// Mouse and keys

void CrashReportPrompt::mouseUp (const juce::MouseEvent& e)
{
    // The press is consumed here, so a later release with no press of its own starts from the none
    // point.
    const auto press = pressPoint;
    const auto release = e.getPosition();
    pressPoint = ClickRegion::nonePoint();

    // Repaint first so the press look clears even when the action changes the card's state.
    if (auto action = ClickRegion::findAction (getClickRegions(), release, press))
    {
        repaint();
        action();
        return;
    }

    const auto card = getCardBounds();
    // The none point counts as outside, so a release with no press recorded here never dismisses.
    const bool pressOutside = press.x < 0 || press.y < 0 || press.x >= getWidth() || press.y >= getHeight();
    repaint();
    // Dismisses only when the press was inside the component and neither point fell on the card:
    // pressing on the backdrop and releasing on the card does nothing.
    if (pressOutside || card.contains (press) || card.contains (release))
        return;

    // Pressed and released on the backdrop.
    dismiss();
}

bool CrashReportPrompt::keyPressed (const juce::KeyPress& key)
{
    // Every key is consumed, so none reach components behind the card; only Escape acts.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        dismiss();
    return true;
}
} // namespace Lanternmoth
