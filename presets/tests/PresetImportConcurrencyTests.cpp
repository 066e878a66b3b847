/*
 * Drives PresetManager's background import from the test thread. setImportWork swaps the work a
 * job runs, and startImport launches a job on its own thread; cancelImport or a later startImport
 * stops the running one, and pollImport reports a finished job once. Gate and holdingWork give
 * jobs that stage a file and then park, either until cancelled or until their gate opens. With
 * them the tests check that a replaced or cancelled job removes its staging folder, and that a job
 * ignoring cancellation is handed to DetachedWorkKeeper. They also check that destroying the
 * processor waits for the job, and that file work runs without the preset list's lock.
 */
#include "presets/tests/PresetTestSupport.h"
#include "services/DetachedWorkKeeper.h"

#include <atomic>
#include <deque>
#include <thread>

// The list's lock, held here as a slow host state call holds it.
struct Lanternmoth::PresetManager::LockProbe
{
    // Returns the manager's private lock by reference, so a test thread can hold it as a host's
    // state call would.
    static const juce::CriticalSection& lockOf (const PresetManager& manager) { return manager.lock; }
};

namespace
{
using Lanternmoth::ImportResult;
using Lanternmoth::PresetManager;
using namespace Lanternmoth::Testing;

// Holds import work until the test opens it.
struct Gate
{
    // A manual-reset event: once signalled it stays open, so every parked job and every later
    // wait(2) returns at once.
    juce::WaitableEvent open { true };
    // holdingWork bumps these after staging and after leaving its wait; the test thread polls
    // them.
    std::atomic<int> started { 0 };
    std::atomic<int> finished { 0 };

    // Polls every 2 ms and returns whether count was reached, so a timeout shows up as a failed
    // assertion instead of a hang.
    bool waitForStarts (int count, int timeoutMs = 10000) const
    {
        for (int waited = 0; started.load() < count && waited < timeoutMs; waited += 2)
            juce::Thread::sleep (2);
        return started.load() >= count;
    }

    bool waitForFinishes (int count, int timeoutMs = 10000) const
    {
        for (int waited = 0; finished.load() < count && waited < timeoutMs; waited += 2)
            juce::Thread::sleep (2);
        return finished.load() >= count;
    }
};

// Never deleted: a kept job may outlive the test that made it. The list is
// never destroyed either, and keeps every gate reachable (no leak reported).
Gate& keptGate()
{
    // A deque keeps references to earlier gates valid as new ones are added, which a growing
    // vector would not. A job still parked from an earlier test therefore always keeps a usable
    // gate.
    static auto& gates = *new std::deque<Gate>();
    return gates.emplace_back();
}

// Work that stages a file, then waits: until cancelled (cooperative) or
// until the gate opens, whatever it is told (stubborn).
PresetManager::ImportWork holdingWork (Gate& gate, bool stubborn)
{
    // gate is captured by reference, which is why it must outlive every job, including one kept
    // after its test has ended.
    return [&gate, stubborn] (const juce::File& source, const juce::File& temp, const std::atomic<bool>& cancel)
    {
        ImportResult result;
        result.folder = temp;
        result.name = source.getFileNameWithoutExtension();
        // The staged file makes the staging folder real, so tests can see it appear and check who
        // removes it.
        temp.createDirectory();
        temp.getChildFile ("staged.preset").replaceWithText (validPresetText);
        gate.started.fetch_add (1);

        // wait(2) returns true only once the gate is open. Each 2 ms timeout gives a cooperative
        // job a chance to see the cancel flag, while a stubborn one keeps waiting.
        while (! gate.open.wait (2))
            if (! stubborn && cancel.load())
                break;

        gate.finished.fetch_add (1);
        return result;
    };
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 2)
    {
        if (condition())
            return true;
        juce::Thread::sleep (2);
    }
    // One last check after the timeout, so a condition that turns true during the final sleep
    // still counts.
    return condition();
}

class PresetImportConcurrency : public PresetLibraryTest
{
protected:
    juce::File makeFolderSource (const juce::String& name, int presets)
    {
        const auto folder = sources().getChildFile (name);
        for (int i = 0; i < presets; ++i)
            writeFile (folder.getChildFile (name + " " + juce::String (i) + ".preset"), presetText ((float) -(i % 20)));
        return folder;
    }
};

TEST_F (PresetImportConcurrency, ASecondImportCancelsTheFirstWhoseStagingFolderDisappears)
{
    auto& m = makeProcessor();
    auto& gate = keptGate();
    // Cooperative holding work, so the first job parks after staging until it is cancelled.
    m.setImportWork (holdingWork (gate, false));

    m.startImport (makeFolderSource ("First", 1));
    ASSERT_TRUE (gate.waitForStarts (1));
    const auto firstStaging = stagingFolders();
    ASSERT_EQ (firstStaging.size(), 1);

    // Only later jobs use the real import, so the second job installs while the first one is still
    // parked.
    m.setImportWork (Lanternmoth::importPresetSource);
    const auto second = runImport (makeFolderSource ("Second", 3));
    ASSERT_TRUE (second.finished);
    EXPECT_TRUE (second.success);
    EXPECT_EQ (second.group, "Second");

    // The gate was never opened, so the only way this job could finish is by seeing the cancel
    // flag.
    EXPECT_EQ (gate.finished.load(), 1) << "the first job stopped when asked";
    // The first job's staging folder is gone, and no pack named First appears.
    EXPECT_FALSE (root().getChildFile (firstStaging[0]).exists());
    EXPECT_TRUE (stagingFolders().isEmpty());
    EXPECT_TRUE (userNamesInGroup ("First").isEmpty());
    EXPECT_EQ (userNamesInGroup ("Second").size(), 3);
}

TEST_F (PresetImportConcurrency, AJobThatDoesNotStopGoesToTheKeeperAndCleansUpWhenItEnds)
{
    auto& m = makeProcessor();
    auto& gate = keptGate();
    m.setImportWork (holdingWork (gate, true));

    m.startImport (makeFolderSource ("Stubborn", 1));
    ASSERT_TRUE (gate.waitForStarts (1));
    const auto staging = root().getChildFile (stagingFolders()[0]);

    // startImport blocks while it waits for the stubborn job. The timing around the call shows it
    // waited at least 140 ms before giving that job up.
    const auto start = juce::Time::getMillisecondCounter();
    m.setImportWork (Lanternmoth::importPresetSource);
    m.startImport (makeFolderSource ("Next", 2));
    const auto waited = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (waited, 140u) << "the wait is never skipped";

    auto* keeper = Lanternmoth::DetachedWorkKeeper::getInstanceWithoutCreating();
    ASSERT_NE (keeper, nullptr);
    const juce::Thread* kept = nullptr;
    // Threads kept by earlier tests may still be listed, so this job's thread is picked out by its
    // thread name.
    for (auto* t : keeper->getKeptThreads())
        if (t->getThreadName() == PresetManager::ImportJob::threadName)
            kept = t;
    ASSERT_NE (kept, nullptr) << "the keeper holds the import thread";
    EXPECT_TRUE (kept->isThreadRunning());
    // The kept job still owns its staging folder, and nothing else deletes it while the job runs.
    EXPECT_TRUE (staging.isDirectory()) << "still its own until it ends";

    juce::String group;
    bool success = false;
    // The second import completes normally while the stubborn job is still parked in the keeper.
    ASSERT_TRUE (waitUntil ([&] { return m.pollImport (group, success); }));
    EXPECT_TRUE (success);
    EXPECT_EQ (group, "Next");

    gate.open.signal();
    ASSERT_TRUE (gate.waitForFinishes (1));
    // Once the gate opens, the kept job ends and removes its own staging folder; its result is
    // never installed.
    EXPECT_TRUE (waitUntil ([&] { return ! staging.exists(); })) << "the job cleans up as it ends";
    EXPECT_TRUE (userNamesInGroup ("Stubborn").isEmpty());
}

TEST_F (PresetImportConcurrency, ACancelWhileOneEntryInflatesEndsTheJobWithinTheWait)
{
    // One valid preset behind 16 MiB of deflate blocks that inflate to
    // nothing: a single read of the entry goes through all of it, for a
    // quarter of a second or more.
    auto& m = makeProcessor();
    // The filler is sized 4096 bytes under maxImportArchiveBytes, so the archive is not refused
    // for its size and the job really starts inflating.
    const auto archive = writeZip (sources().getChildFile ("slow.zip"),
                                   { slowPresetEntry ("slow.preset", juce::String (validPresetText).toStdString(),
                                                      (size_t) Lanternmoth::maxImportArchiveBytes - 4096) });
    const auto before = listTree (root());
    const auto keptImportsRunning = []
    {
        int running = 0;
        if (auto* keeper = Lanternmoth::DetachedWorkKeeper::getInstanceWithoutCreating())
            for (auto* t : keeper->getKeptThreads())
                if (t->getThreadName() == PresetManager::ImportJob::threadName && t->isThreadRunning())
                    ++running;
        return running;
    };
    // Threads kept by earlier tests are counted first, so only a handover caused by this test
    // changes the count.
    const int keptBefore = keptImportsRunning();

    m.startImport (archive);
    // A staging folder appearing shows that the job has started working on the archive.
    ASSERT_TRUE (waitUntil ([&] { return ! stagingFolders().isEmpty(); }));
    juce::Thread::sleep (30); // inside the entry by now

    m.cancelImport();
#if LANTERNMOTH_SANITIZER_BUILD
    // Sanitized code runs many times slower than the bound was set for: the
    // job may miss the wait and go to the keeper, and must still end soon and
    // leave nothing behind.
    EXPECT_TRUE (waitUntil ([&] { return keptImportsRunning() == keptBefore && stagingFolders().isEmpty(); }));
#else
    // Checked right after cancelImport returns, so the job must already have ended within the
    // bounded wait and not been handed over.
    EXPECT_EQ (keptImportsRunning(), keptBefore) << "the job ended within the wait; nothing was handed over";
#endif
    EXPECT_TRUE (stagingFolders().isEmpty());
    // The whole root tree is compared, so neither a partial pack nor a leftover staging folder can
    // slip through.
    EXPECT_EQ (listTree (root()), before);

    juce::String group;
    bool success = true;
    EXPECT_FALSE (m.pollImport (group, success)) << "no job left";
}

TEST_F (PresetImportConcurrency, ImportsStartedBackToBackInstallOnlyTheLastOne)
{
    auto& m = makeProcessor();
    std::vector<juce::File> sourcesToImport;
    for (int i = 0; i < 6; ++i)
        sourcesToImport.push_back (makeFolderSource ("Batch " + juce::String (i), 40));

    // Each startImport replaces the job started before it, so five jobs are stopped in quick
    // succession while each copies 40 presets.
    for (const auto& source : sourcesToImport)
        m.startImport (source);

    juce::String group;
    bool success = false;
    ASSERT_TRUE (waitUntil ([&] { return m.pollImport (group, success); }, 60000));
    EXPECT_TRUE (success);
    EXPECT_EQ (group, "Batch 5");
    EXPECT_TRUE (stagingFolders().isEmpty());
    // Only Batch 5 is installed, and it is the last group listed; the loop below checks that the
    // first five left no presets.
    EXPECT_EQ (m.getGroupNames().back(), "Batch 5");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (userNamesInGroup ("Batch " + juce::String (i)).isEmpty()) << i;
    EXPECT_FALSE (m.pollImport (group, success)) << "no job left";
}

TEST_F (PresetImportConcurrency, DestroyingTheManagerStopsARunningImport)
{
    auto& m = makeProcessor();
    auto& gate = keptGate();
    m.setImportWork (holdingWork (gate, false));
    m.startImport (makeFolderSource ("Interrupted", 1));
    ASSERT_TRUE (gate.waitForStarts (1));

    processor.reset();
    // Read right after reset with no wait, so destroying the processor must already have stopped
    // the parked job.
    EXPECT_EQ (gate.finished.load(), 1);
    EXPECT_TRUE (stagingFolders().isEmpty());
    // The interrupted job leaves no Packs folder behind.
    EXPECT_FALSE (root().getChildFile ("Packs").exists());
}

TEST_F (PresetImportConcurrency, TheJobRunsOnItsNamedThreadWithoutThePresetListLock)
{
    auto& m = makeProcessor();
    std::atomic<bool> named { false };
    juce::WaitableEvent workDone;
    m.setImportWork (
        [&] (const juce::File& source, const juce::File& temp, const std::atomic<bool>& cancel)
        {
            auto* self = juce::Thread::getCurrentThread();
            // Checked inside the work itself, so the job must run on a juce::Thread carrying this
            // name.
            named = self != nullptr && self->getThreadName() == "Lanternmoth preset import";
            auto result = Lanternmoth::importPresetSource (source, temp, cancel);
            workDone.signal();
            return result;
        });

    // The host's state thread holds the list's lock the whole time.
    juce::WaitableEvent locked, release;
    // A plain std::thread plays the host. It takes the list's lock before the import starts and
    // holds it until release is signalled.
    std::thread host (
        [&]
        {
            const juce::ScopedLock sl (PresetManager::LockProbe::lockOf (m));
            locked.signal();
            release.wait (-1);
        });
    ASSERT_TRUE (locked.wait (10000));

    m.startImport (makeFolderSource ("Unlocked", 5));
    // The lock is released only after this wait, so work that needed the lock could never signal
    // in time.
    EXPECT_TRUE (workDone.wait (20000)) << "reading and writing files never waits for the lock";
    release.signal();
    host.join();

    juce::String group;
    bool success = false;
    ASSERT_TRUE (waitUntil ([&] { return m.pollImport (group, success); }));
    EXPECT_TRUE (success);
    EXPECT_TRUE (named.load());
}
} // namespace
