#include "platform/Environment.h"
#include "platform/FileKind.h"
#include "platform/HighResolutionCounter.h"
#include "platform/ModulePinning.h"
#include "platform/ProcessInfo.h"
#include "platform/SharedAppendFile.h"
#include "platform/SpecialFolders.h"
#include "services/tests/LocalHttpServer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable failure messages.
inline void PrintTo (const File& file, std::ostream* out) { *out << '"' << file.getFullPathName() << '"'; }
} // namespace juce

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Lanternmoth::Platform;

TEST (ProcessInfo, ThisProcessIsAliveAndImpossibleIdsAreNot)
{
    const auto self = getCurrentProcessId();
    EXPECT_EQ (self, (juce::int64)::getpid());
    EXPECT_TRUE (isProcessAlive (self));
    EXPECT_TRUE (isProcessAlive (1)); // init exists in every container and belongs to root

    // Beyond pid_t: must not wrap onto this process (2^32 + own id truncates to own id).
    for (const juce::int64 pid : { (juce::int64) 0, (juce::int64) -1, (juce::int64) -self,
                                   (juce::int64) std::numeric_limits<int>::max() + 1, (((juce::int64) 1) << 32) + self,
                                   std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min() })
        EXPECT_FALSE (isProcessAlive (pid)) << pid;
}

TEST (ProcessInfo, ProcessThatHasEndedIsNotAlive)
{
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
        ::_exit (0);
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_FALSE (isProcessAlive (child));
}

TEST (Environment, ReadsSetVariablesAndEmptyForMissingOnes)
{
    ::setenv ("LANTERNMOTH_PLATFORM_TEST_VALUE", " 42 ", 1);
    EXPECT_EQ (getEnvironmentVariable ("LANTERNMOTH_PLATFORM_TEST_VALUE"), " 42 ");
    ::unsetenv ("LANTERNMOTH_PLATFORM_TEST_VALUE");
    EXPECT_TRUE (getEnvironmentVariable ("LANTERNMOTH_PLATFORM_TEST_VALUE").isEmpty());
}

TEST (HighResolutionCounter, IsMonotonicAndFollowsTheClock)
{
    const auto frequency = getHighResolutionCounterFrequency();
    ASSERT_GT (frequency, 0);

    auto previous = readHighResolutionCounter();
    for (int i = 0; i < 10000; ++i)
    {
        const auto now = readHighResolutionCounter();
        ASSERT_GE (now, previous);
        previous = now;
    }

    const auto before = readHighResolutionCounter();
    juce::Thread::sleep (30);
    const double elapsedMs = (double) (readHighResolutionCounter() - before) * 1000.0 / (double) frequency;
    EXPECT_GE (elapsedMs, 25.0);
}

TEST (ModulePinning, FindsAndPinsTheSharedObjectThatHoldsAnAddress)
{
    // The C library is a shared object in every process. Its version query
    // is one that no sanitizer replaces with its own (as they do fopen).
    const auto* inLibc = reinterpret_cast<const void*> (&::gnu_get_libc_version);
    const auto libc = getModuleContaining (inLibc);
    ASSERT_NE (libc, juce::File());
    EXPECT_TRUE (libc.getFileName().startsWith ("libc")) << libc.getFullPathName();
    EXPECT_TRUE (isModuleLoaded (libc));
    EXPECT_TRUE (pinModuleContaining (inLibc));

    EXPECT_FALSE (pinModuleContaining (nullptr));
    EXPECT_EQ (getModuleContaining (nullptr), juce::File());
    EXPECT_FALSE (isModuleLoaded (juce::File ("/nonexistent/libnothing.so")));
    EXPECT_FALSE (isModuleLoaded (juce::File()));
}

// The plug-in bundle itself can never be unloaded when gcc gave it unique
// symbols, so the pin is proven on a small library that really unloads.
TEST (ModulePinning, APinnedModuleStaysMappedAfterItsLastCloseWhileItsThreadRuns)
{
    const juce::File probe (LANTERNMOTH_PIN_PROBE);
    const auto path = probe.getFullPathName().toStdString();

    auto* handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    EXPECT_TRUE (isModuleLoaded (probe));
    ::dlclose (handle);
    ASSERT_FALSE (isModuleLoaded (probe)) << "the probe does not unload: this test would prove nothing";

    handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    using StartWorker = void (*) (std::atomic<int>*, int);
    const auto start = reinterpret_cast<StartWorker> (::dlsym (handle, "lanternmothProbeStartWorker"));
    ASSERT_NE (start, nullptr);

    std::atomic<int> finished { 0 };
    start (&finished, 300);
    EXPECT_EQ (getModuleContaining (reinterpret_cast<const void*> (start)), probe);
    EXPECT_TRUE (pinModuleContaining (reinterpret_cast<const void*> (start)));
    ::dlclose (handle); // the last close: without the pin the worker's code would vanish now

    EXPECT_TRUE (isModuleLoaded (probe));
    for (int waited = 0; finished.load() == 0 && waited < 10000; waited += 5)
        juce::Thread::sleep (5);
    EXPECT_EQ (finished.load(), 1);
    EXPECT_TRUE (isModuleLoaded (probe));
}

TEST (FileKind, OnlyRegularFilesCount)
{
    Lanternmoth::Testing::TempHome home;
    const auto file = home.getHome().getChildFile ("plain.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto fifo = home.getHome().getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_TRUE (isRegularFile (file));
    EXPECT_FALSE (isRegularFile (home.getHome()));
    EXPECT_FALSE (isRegularFile (fifo));
    EXPECT_FALSE (isRegularFile (home.getHome().getChildFile ("missing")));
    EXPECT_FALSE (isRegularFile (juce::File()));
}

namespace
{
// How many descriptors of this process are open on the file (by its name).
int descriptorsOpenOn (const juce::File& file)
{
    int count = 0;
    for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
        if (entry.getLinkedTarget() == file)
            ++count;
    return count;
}
} // namespace

// A writer that waits for the lock while its holder renames a new file over
// the name, as the activity log's truncation does, appends to the new file,
// not to the replaced one that nobody reads any more.
TEST (SharedAppendFile, AWaiterAppendsToTheFileThatReplacedTheLockedOne)
{
    Lanternmoth::Testing::TempHome home;
    const auto file = home.getHome().getChildFile ("shared.log");
    ASSERT_TRUE (file.replaceWithText ("old\n", false, false, "\n"));
    const int holder = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);
    const int openBefore = descriptorsOpenOn (file);

    std::atomic<bool> locked { false }, appended { false };
    std::thread waiter (
        [&]
        {
            const auto shared = SharedAppendFile::open (file, 60000);
            locked = shared != nullptr && shared->getLock() == SharedAppendFile::Lock::held;
            appended = shared != nullptr && shared->append ("waiter\n", 7);
        });

    // Once the waiter has the old file open, replace it and let go.
    EXPECT_TRUE (Lanternmoth::Testing::waitUntil ([&] { return descriptorsOpenOn (file) > openBefore; }, 60000));
    const auto replacement = home.getHome().getChildFile ("replacement");
    EXPECT_TRUE (replacement.replaceWithText ("new\n", false, false, "\n"));
    EXPECT_EQ (std::rename (replacement.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
    ::close (holder);
    waiter.join();

    EXPECT_TRUE (locked.load());
    EXPECT_TRUE (appended.load());
    EXPECT_EQ (file.loadFileAsString(), juce::String ("new\nwaiter\n"));
}

// A writer that gave up waiting for the lock appends to the file it has
// open. When the holder replaces that file around the append, the text still
// ends up once in the file the name leads to: carried over by the holder, or
// appended again by the writer.
TEST (SharedAppendFile, AnAppendWithoutTheLockEndsUpOnceInTheFileThatReplacedItsOwn)
{
    const struct
    {
        const char* name;
        bool appendedBeforeTheReplacement;
        bool replacedByTheHolder; // else by a plain rename, as another program does, and the holder lets go
    } cases[] = {
        { "appended before the holder replaced the file", true, true },
        { "appended after the holder replaced the file", false, true },
        { "appended after another program renamed a file over it", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lanternmoth::Testing::TempHome home;
        const auto file = home.getHome().getChildFile ("shared.log");
        const auto replacement = home.getHome().getChildFile ("replacement");
        ASSERT_TRUE (file.replaceWithText ("old\n", false, false, "\n"));
        ASSERT_TRUE (replacement.replaceWithText ("new\n", false, false, "\n"));

        auto holder = SharedAppendFile::open (file, 0);
        const auto writer = SharedAppendFile::open (file, 0);
        ASSERT_TRUE (holder != nullptr && writer != nullptr);
        ASSERT_EQ (holder->getLock(), SharedAppendFile::Lock::held);
        ASSERT_EQ (writer->getLock(), SharedAppendFile::Lock::busy);

        if (c.appendedBeforeTheReplacement)
        {
            EXPECT_TRUE (writer->append ("line\n", 5));
        }
        if (c.replacedByTheHolder)
        {
            EXPECT_TRUE (holder->replaceWith (replacement, 4)); // it had read "old\n"
        }
        else
        {
            EXPECT_EQ (std::rename (replacement.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            holder.reset();
        }
        if (! c.appendedBeforeTheReplacement)
        {
            EXPECT_TRUE (writer->append ("line\n", 5));
        }
        holder.reset();

        EXPECT_EQ (file.loadFileAsString(), juce::String ("new\nline\n"));
    }
}

TEST (SpecialFolders, FollowTheXdgVariablesWhenAbsolute)
{
    Lanternmoth::Testing::TempHome home;
    EXPECT_EQ (getRoamingAppDataFolder(), home.getConfigFolder());
    EXPECT_EQ (getLocalAppDataFolder(), home.getDataFolder());

    ::setenv ("XDG_CONFIG_HOME", "/tmp/lanternmoth-config", 1);
    ::setenv ("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ (getRoamingAppDataFolder(), juce::File ("/tmp/lanternmoth-config"));
    EXPECT_EQ (getLocalAppDataFolder(), home.getDataFolder());
}

TEST (SpecialFolders, NoHomeGivesNoFallbackFolders)
{
    Lanternmoth::Testing::TempHome home;
    ::setenv ("HOME", "", 1);
    EXPECT_EQ (getUserProfileFolder(), juce::File());
    EXPECT_EQ (getRoamingAppDataFolder(), juce::File());
    EXPECT_EQ (getLocalAppDataFolder(), juce::File());
}
