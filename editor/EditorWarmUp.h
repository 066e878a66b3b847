#pragma once

namespace Lanternmoth
{
// What the first editor of a framework session would otherwise pay for while
// its user waits: the framework reads the names of every installed font the
// first time a typeface is made or text is drawn (tens of milliseconds here,
// seconds on a desktop with thousands of fonts), and builds its desktop
// (displays, and a child process asked whether dark mode is on) the first
// time a component needs it. Asked for whenever an instance is created, it
// runs on the plug-in's message thread while no editor is open, and only
// when an X display can be opened: a scan or a render without one never
// opens an editor, and starts no child process for one. Once done it costs
// nothing; the framework may be shut down and started again between
// instances (hosts do so after a scan), so it is asked for every time.
class EditorWarmUp
{
public:
    // Posts the warm-up to the message thread; nothing when there is no
    // message manager.
    static void request();

    // The warm-up itself (message thread).
    static void run();

    // Whether the framework has, or can open, its X display (message thread).
    static bool canOpenDisplay();
};
} // namespace Lanternmoth
