// What the editor settles with its host about the window's size: which sizes
// the host gives are asked away from, and the width closing stores.
#include "editor/GuiPrefs.h"
#include "editor/HostSizeNegotiation.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Lanternmoth::GuiPrefs;
using Lanternmoth::HostSizeNegotiation;
using Size = juce::Point<int>;

// The editor inside the host's view, as the framework's wrapper drives it.
struct EditorInView
{
    // `sizes` is the object under test. `editor` and `view` are tracked apart so that `editorSets`
    // can tell `sizes` whether the host's view already holds the editor's new size.
    HostSizeNegotiation sizes;
    Size editor, view;

    // The host sets its view's size, and the view the editor's.
    std::optional<Size> hostGives (Size size)
    {
        view = editor = size;
        // The host set the view and the editor to the same size, so the editor's resize is
        // reported with `true` for "the view holds it". Its result, the size the editor asks the
        // host for, is taken before the view's own resize is reported.
        const auto asked = sizes.editorResized (size, true);
        sizes.viewResized (size, true);
        return asked;
    }

    // The editor resizes itself (to a size it asked for, or a GUI Scale
    // choice); the host's view keeps its size until it follows.
    std::optional<Size> editorSets (Size size)
    {
        editor = size;
        // The second argument is true only when the view already has this size. After the host
        // gives 910 x 840, setting 630 x 840 passes false, so that resize does not count yet (see
        // "the editor's own resize counts only once the view holds it").
        return sizes.editorResized (size, editor == view);
    }

    // The host sizes its view to the editor's.
    void hostFollows()
    {
        view = editor;
        // Reports the view at the editor's current size, which is how a followed ask reaches
        // `sizes`.
        sizes.viewResized (editor, true);
    }
};

enum class Step
{
    hostGives,
    editorSets,
    hostFollows
};

struct Event
{
    Step step;
    Size size;
    // A default Size of 0 x 0 stands for "nothing asked", matching how the loop turns an empty
    // optional into Size() before comparing.
    Size asked; // none: nothing asked
};

// In the cases below, each ask is the largest 3:4 size that fits in what was given, within 360 x
// 480 to 1200 x 1600. For example, 900 x 840 keeps its height and gets width 840 × 3/4 = 630,
// giving `itsPicture`. `scaled` (750 x 1000) is already 3:4, so it is allowed.
constexpr Size wide { 900, 840 }, wider { 1000, 840 }, itsPicture { 630, 840 }, scaled { 750, 1000 };

// The host follows the ask from a size it gave.
std::vector<Event> followed (Size given)
{
    // One full round of giving, asking, setting and following. `itsPicture` is fixed, so this fits
    // only given sizes 840 high and at least 630 wide, such as `wide` and `wider`.
    return { { Step::hostGives, given, itsPicture },
             { Step::editorSets, itsPicture, {} },
             { Step::hostFollows, {}, {} } };
}

// `a` is taken by value, so the caller's vector is left unchanged.
std::vector<Event> operator+ (std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (HostSizeNegotiation, EachSizeTheHostGivesIsAskedAwayFromOnlyWhileAskingCanHelp)
{
    struct Case
    {
        const char* name;
        std::vector<Event> events;
    };
    const Case cases[] {
        { "an allowed size is never asked from",
          { { Step::hostGives, { 600, 800 }, {} },
            { Step::hostGives, scaled, {} },
            { Step::hostGives, { 1200, 1600 }, {} } } },
        { "the size the host takes back after following stays",
          followed (wide) + std::vector<Event> { { Step::hostGives, wide, {} }, { Step::hostGives, wide, {} } } },
        { "taken back on each of several passes", followed (wide)
                                                      + std::vector<Event> { { Step::hostGives, wide, {} },
                                                                             { Step::hostGives, itsPicture, {} },
                                                                             { Step::hostGives, wide, {} },
                                                                             { Step::hostGives, itsPicture, {} },
                                                                             { Step::hostGives, wide, {} } } },
        { "another size after a take-back is asked from, and so is the first again",
          followed (wide) + std::vector<Event> { { Step::hostGives, wide, {} } } + followed (wider)
              + std::vector<Event> { { Step::hostGives, wider, {} } } + followed (wide) },
        { "an allowed size of the host's own ends a take-back",
          followed (wide) + std::vector<Event> { { Step::hostGives, wide, {} }, { Step::hostGives, scaled, {} } }
              + followed (wide) },
        { "a GUI Scale choice the host follows ends a take-back",
          followed (wide)
              + std::vector<Event> { { Step::hostGives, wide, {} },
                                     { Step::editorSets, scaled, {} },
                                     { Step::hostFollows, {}, {} } }
              + followed (wide) + std::vector<Event> { { Step::hostGives, wide, {} } } },
        { "a collapsed view does not end a take-back", followed (wide)
                                                           + std::vector<Event> { { Step::hostGives, wide, {} },
                                                                                  { Step::hostGives, { 0, 0 }, {} },
                                                                                  { Step::hostGives, wide, {} } } },
        { "a host that keeps its own size is asked once for it",
          { { Step::hostGives, wide, itsPicture },
            { Step::editorSets, itsPicture, {} },
            { Step::hostGives, wide, {} },
            { Step::editorSets, itsPicture, {} },
            { Step::hostGives, wide, {} } } },
        { "a host that answers each ask with another size is asked three times in a row",
          { { Step::hostGives, wide, itsPicture },
            { Step::hostGives, { 910, 840 }, itsPicture },
            { Step::hostGives, { 920, 840 }, itsPicture },
            { Step::hostGives, { 930, 840 }, {} },
            { Step::hostGives, { 600, 1000 }, {} },
            // Holding an allowed size starts the count again.
            { Step::hostGives, scaled, {} },
            { Step::hostGives, { 930, 840 }, itsPicture } } },
        { "the editor's own resize counts only once the view holds it",
          { { Step::hostGives, wide, itsPicture },
            { Step::editorSets, itsPicture, {} },
            { Step::hostGives, { 910, 840 }, itsPicture },
            { Step::editorSets, itsPicture, {} },
            { Step::hostGives, { 920, 840 }, itsPicture },
            { Step::editorSets, itsPicture, {} },
            { Step::hostGives, { 930, 840 }, {} } } },
        { "a new size that asks for the size followed before is asked from",
          followed (wide) + std::vector<Event> { { Step::hostGives, { 630, 1120 }, itsPicture } } },
        { "sizes outside the limits ask for the nearest within them",
          { { Step::hostGives, { 300, 300 }, { 360, 480 } },
            { Step::hostGives, { 2000, 40 }, { 360, 480 } },
            { Step::hostGives, { 1400, 1600 }, { 1200, 1600 } } } },
    };

    // Each case gets a fresh EditorInView, so no take-back or ask count carries from one case into
    // the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorInView editor;
        int index = 0;
        for (const auto& event : c.events)
        {
            // `index` numbers the events inside a case so that a failure points at the step where
            // it happened.
            SCOPED_TRACE ("event " + juce::String (index++) + ": " + event.size.toString());
            std::optional<Size> asked;
            switch (event.step)
            {
                case Step::hostGives: asked = editor.hostGives (event.size); break;
                case Step::editorSets: asked = editor.editorSets (event.size); break;
                case Step::hostFollows: editor.hostFollows(); break;
            }
            // Both sides go through Size::toString, so "nothing asked" and an expected `{}` each
            // read as a 0 x 0 size.
            EXPECT_EQ (asked.value_or (Size()).toString(), event.asked.toString());
        }
    }
}

TEST (HostSizeNegotiation, ClosingStoresTheLastAllowedPictureShownAndNeverACollapsedOrSliverOne)
{
    // TempHome keeps the prefs file in a throwaway home. resetLastSavedWidth clears the remembered
    // width so this test starts from nothing; it is called again at the end so the next test does
    // too.
    Lanternmoth::Testing::TempHome home;
    GuiPrefs::resetLastSavedWidth();

    // Each size the editor gets in turn, and the width shown after it.
    struct Case
    {
        Size size;
        int shown;
    };
    // Traced: 900 x 1200 is 3:4, so 900 is shown. 0 x 0, 1 x 1 and 2000 x 40 leave 900 in place.
    // 900 x 840 shows its 630-wide picture. 300 x 300 keeps 630. 780 x 1120 shows 780, since 780 ×
    // 4/3 = 1040 fits. 1300 x 1800 is held to the 1200 maximum.
    const Case cases[] { { { 0, 0 }, 0 },         { { 900, 1200 }, 900 }, { { 0, 0 }, 900 },
                         { { 1, 1 }, 900 },       { { 2000, 40 }, 900 },  { { 900, 840 }, 630 },
                         { { 300, 300 }, 630 },   { { 780, 1120 }, 780 }, { { 1200, 1600 }, 1200 },
                         { { 1300, 1800 }, 1200 } };

    HostSizeNegotiation sizes;
    // Before any size is shown there is no width to store, so saving reports false and no prefs
    // file is written.
    EXPECT_FALSE (sizes.saveShownWidth()) << "nothing shown yet";
    EXPECT_FALSE (GuiPrefs::getFile().existsAsFile());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size.toString());
        sizes.editorResized (c.size, true);
        EXPECT_EQ (sizes.getShownWidth(), c.shown);
    }

    // The last shown width, 1200 and not the 1300 given, is what gets written and read back.
    EXPECT_TRUE (sizes.saveShownWidth());
    EXPECT_EQ (GuiPrefs::loadWidth(), 1200);
    GuiPrefs::resetLastSavedWidth();
}
} // namespace
