/*
 * Audio processor that owns the parameter tree, the preset manager and a chain of EQ, drum buss,
 * tape and resampler modules. processBlock cuts host blocks larger than the prepared size into
 * prepared-size views, and renderBlock sends each one down the full or the bypass path and then
 * through guardAndMeter, which resets the DSP on non-finite output and updates the peak meter. The
 * full path copies the dry input first, runs the stages, then delays the dry copy by the wet
 * path's latency before the dry/wet mix, width and output gain. Latency is computed on the audio
 * thread into currentLatency and passed to the host from the message-thread timer. A process-wide
 * instance count decides when the activity log gets its session open and teardown markers.
 */
#include "engine/LanternmothAudioProcessor.h"
#include "editor/EditorWarmUp.h"
#include "editor/LanternmothAudioProcessorEditor.h"

#include "engine/VectorMath.h"
#include "engine/ParameterIDs.h"
#include "engine/ParameterLayout.h"
#include "engine/StateLoader.h"
#include "services/ActivityLog.h"

#include <vector>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using Lanternmoth::Diagnostics::ActivityLog;

// Instances alive in this process; an instance counts only once fully built.
std::atomic<int> liveInstanceCount { 0 };

// Period of the timer that forwards latency changes to the host and flushes the activity log.
constexpr int processorTimerMs = 150;
// The gain, mix and width ramp length; at 48 kHz this is floor (48000 * 0.02) = 960 steps.
constexpr double smoothingSeconds = 0.02;
constexpr double tailSeconds = 1.0;
constexpr int maxChunkChannels = 31; // chunk views stay within the buffer's fixed channel storage
// softClip leaves magnitudes below the knee alone and maps larger ones into the span from the knee
// to the ceiling.
constexpr float clipKnee = 0.891f;
constexpr float clipCeiling = 0.966f;

// Anything at or below -100 dB gives exactly 0; -6 dB gives 10^-0.3, about 0.501.
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }

// Soft clip above the knee; the output never exceeds the ceiling. Four
// samples at a time, and only where one of them reaches the knee.
void softClip (const juce::dsp::AudioBlock<float>& block) noexcept
{
    using namespace Lanternmoth::VectorMath;
    // k is the 0.075 span between knee and ceiling: the excess over the knee is measured in units
    // of k, saturated and scaled back, and copysign restores the sign.
    const float k = clipCeiling - clipKnee;
    const auto clipFour = [k] (float* x, size_t count)
    {
        // Zero-filled so a group shorter than four still fills the vector; the padding lanes are
        // below the knee and are never written back.
        float v[4] {};
        std::copy (x, x + count, v);
        bool any = false;
        for (size_t j = 0; j < count; ++j)
            any = any || std::abs (v[j]) >= clipKnee;
        // A group with no sample at the knee is left untouched and costs no saturation.
        if (! any)
            return;
        const Float4 a = { std::abs (v[0]), std::abs (v[1]), std::abs (v[2]), std::abs (v[3]) };
        const Float4 clipped = clipKnee + k * saturatingTanh4 ((a - clipKnee) / k);
        for (size_t j = 0; j < count; ++j)
            if (a[j] >= clipKnee)
                x[j] = std::copysign (clipped[j], v[j]);
    };
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        const size_t n = block.getNumSamples();
        // The last group may be short: ten samples run as groups of 4, 4 and 2.
        for (size_t i = 0; i < n; i += 4)
            clipFour (x + i, juce::jmin ((size_t) 4, n - i));
    }
}

// Makes the parameter hold exactly this legal value, and show it to the
// host. The framework reaches a plain value only through a normalised float,
// and the nearest one can land a step off; a neighbouring normalised value
// usually lands on it. A switch keeps whatever normalised value the host
// sent (0.3 reads as off), so it is set again even when it reads right.
void settleOnValue (juce::RangedAudioParameter& p, float target)
{
    // Returns early only when both the plain value and the normalised value are exact, so a switch
    // holding a stray normalised value such as 0.3 is still rewritten.
    if (Lanternmoth::getParameterHeldValue (p) == target && p.getValue() == p.convertTo0to1 (target))
        return;

    constexpr int maxNeighbours = 64;
    auto normalised = p.convertTo0to1 (target);
    // When the direct conversion misses by a step, the search walks one float step at a time in
    // both directions, checking upward first, for up to 64 steps each way.
    if (p.convertFrom0to1 (normalised) != target)
    {
        auto up = normalised, down = normalised;
        bool found = false;
        for (int i = 0; i < maxNeighbours && ! found; ++i)
        {
            up = std::nextafter (up, 2.0f);
            down = std::nextafter (down, -1.0f);
            if (p.convertFrom0to1 (up) == target)
            {
                normalised = up;
                found = true;
            }
            else if (p.convertFrom0to1 (down) == target)
            {
                normalised = down;
                found = true;
            }
        }
        // If no neighbour within the search lands on the target, the parameter is left as it was.
        if (! found)
            return;
    }
    p.setValueNotifyingHost (normalised);
}

} // namespace

// Stereo by default; isBusesLayoutSupported also accepts mono.
juce::AudioProcessor::BusesProperties LanternmothAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// Writes the session close only if no instance is alive when this member is destroyed.
LanternmothAudioProcessor::SessionCloser::~SessionCloser()
{
    if (liveInstanceCount.load() == 0)
        ActivityLog::getInstance().writeSessionClose();
}

LanternmothAudioProcessor::LanternmothAudioProcessor()
    : juce::AudioProcessor (makeBuses())
    , parameters (*this, nullptr, "Lanternmoth", Lanternmoth::createParameterLayout())
    , presetManager (parameters, "Lanternmoth Audio", "Lanternmoth")
{
    // Binds the raw parameter handles before anything else can read p.
    bindParameters();

    auto& log = ActivityLog::getInstance();
    // fetch_add returns the count before this instance, so only the first live instance opens a
    // session.
    const int before = liveInstanceCount.fetch_add (1);
    try
    {
        if (before == 0)
            log.writeSessionOpen();
        log.writeLine ("instance created (" + juce::String (before + 1) + " live)");
        startTimer (processorTimerMs);
        Lanternmoth::EditorWarmUp::request();
    }
    catch (...)
    {
        // Not fully built: uncount it so the session markers stay right.
        if (liveInstanceCount.fetch_sub (1) == 1)
            log.writeSessionTeardown();
        // Rethrown so the host still sees the construction fail.
        throw;
    }
}

LanternmothAudioProcessor::~LanternmothAudioProcessor()
{
    stopTimer();
    auto& log = ActivityLog::getInstance();
    log.pushBreadcrumb ("instance destroyed", 0, 0, 0, 0);
    // The last live instance to go writes the teardown marker.
    if (liveInstanceCount.fetch_sub (1) == 1)
        log.writeSessionTeardown();
}

int LanternmothAudioProcessor::getLiveInstanceCount() noexcept { return liveInstanceCount.load(); }

void LanternmothAudioProcessor::bindParameters()
{
    p.bypass = raw (ID::bypass);
    p.magnitude = raw (ID::magnitude);
    p.drumBussMagnitude = raw (ID::drumBussMagnitude);
    p.tapeMagnitude = raw (ID::tapeMagnitude);
    p.resMagnitude = raw (ID::resMagnitude);
    p.outMagnitude = raw (ID::outMagnitude);
    p.inputGain = raw (ID::inputGain);
    p.eqHpfFreq = raw (ID::eqHpfFreq);
    p.eqLpfFreq = raw (ID::eqLpfFreq);
    p.eqLowMode = raw (ID::eqLowMode);
    p.eqHighMode = raw (ID::eqHighMode);
    p.compEnabled = raw (ID::compEnabled);
    p.compAmount = raw (ID::compAmount);
    p.compTransients = raw (ID::compTransients);
    p.compAttack = raw (ID::compAttack);
    p.compRelease = raw (ID::compRelease);
    p.boomEnabled = raw (ID::boomEnabled);
    p.compBoomAmount = raw (ID::compBoomAmount);
    p.compBoomFreq = raw (ID::compBoomFreq);
    p.compBoomDecay = raw (ID::compBoomDecay);
    p.compBoomSolo = raw (ID::compBoomSolo);
    p.distEnabled = raw (ID::distEnabled);
    p.distDrive = raw (ID::distDrive);
    p.distMode = raw (ID::distMode);
    p.distCrunch = raw (ID::distCrunch);
    p.distDamp = raw (ID::distDamp);
    p.tapeEnabled = raw (ID::tapeEnabled);
    p.tapeSat = raw (ID::tapeSat);
    p.tapeWow = raw (ID::tapeWow);
    p.tapeFlutter = raw (ID::tapeFlutter);
    p.tapeWear = raw (ID::tapeWear);
    p.tapeFlux = raw (ID::tapeFlux);
    p.resEnabled = raw (ID::resEnabled);
    p.resSampleRate = raw (ID::resSampleRate);
    p.resBitDepth = raw (ID::resBitDepth);
    p.resMix = raw (ID::resMix);
    p.outputGain = raw (ID::outputGain);
    p.masterDryWet = raw (ID::masterDryWet);
    p.stereoWidth = raw (ID::stereoWidth);
}

LanternmothAudioProcessor::RawParameter LanternmothAudioProcessor::raw (const char* id) const
{
    auto* param = parameters.getParameter (id);
    jassert (param != nullptr);
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
    // Pairs the live atomic value with the parameter's default converted from normalised to plain
    // units.
    return { parameters.getRawParameterValue (id), ranged->convertFrom0to1 (ranged->getDefaultValue()) };
}

const juce::String LanternmothAudioProcessor::getName() const { return "Lanternmoth"; }

double LanternmothAudioProcessor::getTailLengthSeconds() const { return tailSeconds; }

bool LanternmothAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* LanternmothAudioProcessor::createEditor()
{
    return new LanternmothAudioProcessorEditor (*this);
}

bool LanternmothAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only mono or stereo output, and the input must have the same layout.
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

int LanternmothAudioProcessor::drumBussLatencySamples() const
{
    // The drum buss adds latency whenever any of its three sections is on, plus its fixed
    // bandSectionDelay.
    if (p.compEnabled.isOn() || p.distEnabled.isOn() || p.boomEnabled.isOn())
        return drumBussModule.latencySamples.load (std::memory_order_relaxed)
               + Lanternmoth::DrumBussModule::bandSectionDelay;
    return 0;
}

int LanternmothAudioProcessor::computeLatencySamples() const
{
    // Tape adds its base delay only while it is enabled.
    const int tape = p.tapeEnabled.isOn() ? tapeModule.getBaseDelaySamples() : 0;
    return tape + drumBussLatencySamples();
}

void LanternmothAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // An unprepared block size of 0 makes processBlock clear every buffer until a valid prepare
    // arrives.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || maximumBlockSize < 1)
    {
        // Nothing sensible can be designed from these: stay unprepared and render silence.
        preparedSampleRate = 0.0;
        preparedBlockSize = 0;
        preparedChannels = 0;
        return;
    }

    // Each smoother starts at its parameter's current value with no ramp, so playback begins
    // already settled.
    const auto steps = (int) std::floor (sampleRate * smoothingSeconds);
    const auto resetSmoother = [steps] (juce::SmoothedValue<float>& s, float value)
    {
        s.reset (steps);
        s.setCurrentAndTargetValue (value);
    };
    resetSmoother (outputGainSmoother, decibelsToGain (p.outputGain.get()));
    resetSmoother (inputGainSmoother, decibelsToGain (p.inputGain.get()));
    resetSmoother (dryWetSmoother, p.masterDryWet.get() / 100.0f);
    resetSmoother (widthSmoother, p.stereoWidth.get() / 100.0f);

    const int outputChannels = getMainBusNumOutputChannels();
    // At least one channel is prepared even when the bus reports none.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize,
                                        (juce::uint32) juce::jmax (1, outputChannels) };

    eqModule.prepare (spec);
    drumBussModule.prepare (spec);
    tapeModule.prepare (spec);
    resamplerModule.prepare (spec);

    // Sized for at least two channels and the full block, so the later resizes in copyDry can
    // reuse this memory.
    dryBuffer.setSize (juce::jmax (2, outputChannels), maximumBlockSize, false, false, true);

    // The dry delay's capacity comes from the drum buss latency as it stands after the module's
    // prepare, and is at least one sample.
    dryDelay.setMaximumDelayInSamples (
        juce::jmax (1, drumBussModule.latencySamples.load() + Lanternmoth::DrumBussModule::bandSectionDelay));
    dryDelay.prepare (spec);
    dryDelay.reset();

    currentLatency = computeLatencySamples();
    dryDelay.setDelay ((float) drumBussLatencySamples());

    // The host is told directly only on the message thread; otherwise the timer delivers the
    // value.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        setLatencySamples (currentLatency.load());

    preparedChannels = (int) spec.numChannels;
    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    // Cleared so the first block with tape on does not count as tape having just been switched
    // off.
    tapeWasEnabled = false;

    ActivityLog::getInstance().pushBreadcrumb ("prepareToPlay sr/block/ch/latency", sampleRate, maximumBlockSize,
                                               preparedChannels, currentLatency.load());
}

void LanternmothAudioProcessor::releaseResources()
{
    eqModule.reset();
    drumBussModule.reset();
    tapeModule.reset();
    resamplerModule.reset();
    dryDelay.reset();
    dryBuffer.clear();
    drumBussWasActive = false;
    tapeWasEnabled = false;
    preparedSampleRate = 0.0;
    preparedBlockSize = 0;
    preparedChannels = 0;
    ActivityLog::getInstance().pushBreadcrumb ("releaseResources", 0, 0, 0, 0);
}

void LanternmothAudioProcessor::timerCallback()
{
    const int latency = currentLatency.load();
    // Hands the host any latency change the audio thread has computed since the last tick.
    if (latency != getLatencySamples())
        setLatencySamples (latency);
    ActivityLog::getInstance().flushIfDue();
}

void LanternmothAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The flag routes processBlock into the bypass path, which still applies the dry delay and the
    // tape's bypass delay.
    hostBypassActive = true;
    processBlock (buffer, midi);
    hostBypassActive = false;
}

void LanternmothAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (n < 1)
        return; // hosts flush parameters with empty blocks

    // Not prepared: the block is silenced instead of processed.
    if (preparedBlockSize < 1)
    {
        ActivityLog::getInstance().pushBreadcrumb ("render while unprepared", n, preparedBlockSize, 0, 0);
        buffer.clear();
        return;
    }

    if (n <= preparedBlockSize)
    {
        renderBlock (buffer);
        return;
    }

    ActivityLog::getInstance().pushBreadcrumb ("oversized block \xe2\x80\x94 chunking", n, preparedBlockSize, 0, 0);
    const int channels = buffer.getNumChannels();
    // A chunk view holds at most maxChunkChannels pointers, so any channels past that are silenced
    // instead.
    for (int c = maxChunkChannels; c < channels; ++c)
        buffer.clear (c, 0, n);

    const int viewChannels = juce::jmin (channels, maxChunkChannels);
    float* pointers[maxChunkChannels] = {};
    // With n = 1000 and a prepared size of 512, chunks of 512 and 488 samples are rendered in
    // order.
    for (int offset = 0; offset < n; offset += preparedBlockSize)
    {
        for (int c = 0; c < viewChannels; ++c)
            pointers[c] = buffer.getWritePointer (c, offset);
        // The chunk refers to the host buffer's own memory at the offset, so rendering it writes
        // straight into the host buffer.
        juce::AudioBuffer<float> chunk (pointers, viewChannels, juce::jmin (n - offset, preparedBlockSize));
        renderBlock (chunk);
    }
}

void LanternmothAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer)
{
    auto bus = getBusBuffer (buffer, true, 0);
    // Processes no more channels than were prepared, and output channels past that are silenced.
    const int ch = juce::jmin (preparedChannels, bus.getNumChannels());
    const int n = buffer.getNumSamples();

    const int clearTo = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    for (int c = ch; c < clearTo; ++c)
        buffer.clear (c, 0, n);

    juce::dsp::AudioBlock<float> block (bus.getArrayOfWritePointers(), (size_t) ch, (size_t) n);

    // Latency is recomputed each block, since section switches change it; the timer passes it to
    // the host.
    currentLatency = computeLatencySamples();
    // Clamped so the dry delay never asks for more than it was prepared to hold.
    dryDelay.setDelay ((float) juce::jmin (drumBussLatencySamples(), dryDelay.getMaximumDelayInSamples()));

    const bool tapeOn = p.tapeEnabled.isOn();
    // Turning tape off resets it once, so stale delay and modulation state does not come back when
    // it is turned on again.
    if (! tapeOn && tapeWasEnabled)
        tapeModule.reset();
    tapeWasEnabled = tapeOn;

    // Either the host's bypass or the plugin's own bypass parameter selects the bypass path.
    if (! hostBypassActive && ! p.bypass.isOn())
        renderFullPath (block, ch, tapeOn);
    else
        renderBypassPath (block, tapeOn);

    guardAndMeter (buffer, block);
}

void LanternmothAudioProcessor::delayDry (const juce::dsp::AudioBlock<float>& block)
{
    // Limited to the prepared channel count the delay line was set up for.
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) preparedChannels);
    dryDelay.process (block.getSubsetChannelBlock (0, channels));
}

void LanternmothAudioProcessor::renderFullPath (const juce::dsp::AudioBlock<float>& block, int ch, bool tapeOn)
{
    // The dry copy is taken before input gain, so the mix blends against the untouched input.
    copyDry (block, ch);
    applyInputGain (block, ch);

    applyEqSettings();
    eqModule.process (block);

    // The global amount as a fraction: a magnitude of 80 gives 0.8.
    const float intensity = p.magnitude.get() * 0.01f;
    const bool drumBussRuns = applyDrumBussSettings (intensity);
    if (drumBussRuns)
        drumBussModule.process (block);

    // Tape: the dry copy rides the same modulated delay.
    juce::dsp::AudioBlock<float> dryBlock (dryBuffer);
    if (tapeOn)
    {
        applyTapeSettings (intensity);
        tapeModule.processWithDry (block, &dryBlock);
    }

    if (p.resEnabled.isOn())
    {
        applyResamplerSettings (intensity);
        resamplerModule.process (block);
    }

    // Only the wet signal is clipped, before the dry copy is blended back in.
    softClip (block);
    setOutputTargets();

    // The dry copy is delayed to meet the wet path's latency.
    delayDry (dryBlock);
    // After the plain delay, the drum buss applies its own compensation to the dry copy.
    if (drumBussRuns)
        drumBussModule.processDryCompensation (dryBlock);

    // Mix, width and output gain, all channels of one sample at a time.
    const bool steady = ! outputGainSmoother.isSmoothing() && ! dryWetSmoother.isSmoothing()
                        && ! widthSmoother.isSmoothing();
    // With no ramp running, the stereo mix runs with fixed values; otherwise every sample takes
    // the smoothers' next values.
    if (steady && ch == 2)
        mixStereo (block, outputGainSmoother.getTargetValue(), dryWetSmoother.getTargetValue(),
                   widthSmoother.getTargetValue());
    else
        mixPerSample (block, ch);
}

// Each stage's settings from the parameters: the amounts scaled by the
// global and the stage's own amount. The stages limit every value to its
// range themselves.

void LanternmothAudioProcessor::copyDry (const juce::dsp::AudioBlock<float>& block, int ch)
{
    // Prepared shapes fit the buffer sized in prepareToPlay.
    const int n = (int) block.getNumSamples();
    // Resizes with reallocation avoided, so shapes within the prepared size reuse the memory sized
    // in prepareToPlay.
    dryBuffer.setSize (ch, n, false, false, true);
    for (int c = 0; c < ch; ++c)
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (c), block.getChannelPointer ((size_t) c), n);
}

void LanternmothAudioProcessor::applyInputGain (const juce::dsp::AudioBlock<float>& block, int ch) noexcept
{
    const int n = (int) block.getNumSamples();
    inputGainSmoother.setTargetValue (inputGain (p.inputGain.get(), decibelsToGain));
    // While the gain ramps, every sample gets its own value, shared by all channels.
    if (inputGainSmoother.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = inputGainSmoother.getNextValue();
            for (int c = 0; c < ch; ++c)
                block.getChannelPointer ((size_t) c)[i] *= v;
        }
    }
    else if (const float v = inputGainSmoother.getTargetValue(); v != 1.0f) // a steady gain of 1 changes nothing
    {
        for (int c = 0; c < ch; ++c)
            juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) c), v, n);
    }
}

void LanternmothAudioProcessor::applyEqSettings() noexcept
{
    // The EQ is scaled by no amount; its setters act only on a change.
    eqModule.setLowCutoff (p.eqHpfFreq.get());
    eqModule.setHighCutoff (p.eqLpfFreq.get());
    eqModule.setLowMode ((int) p.eqLowMode.get());
    eqModule.setHighMode ((int) p.eqHighMode.get());
}

bool LanternmothAudioProcessor::applyDrumBussSettings (float intensity) noexcept
{
    const bool compOn = p.compEnabled.isOn();
    const bool distOn = p.distEnabled.isOn();
    const bool boomOn = p.boomEnabled.isOn();
    // With every section off, the module is reset only on the block where it becomes inactive and
    // is then skipped.
    if (! (compOn || distOn || boomOn))
    {
        // Its last section went off: cleared once, then left alone.
        if (drumBussWasActive)
            drumBussModule.reset();
        drumBussWasActive = false;
        return false;
    }

    // Attack, release, drive mode, damp, boom frequency and decay are not scaled.
    const float L = p.drumBussMagnitude.get() * 0.01f * intensity;
    auto& db = drumBussModule;
    db.setCompAmount ((compOn ? p.compAmount.get() : 0.0f) * L);
    db.setAttack (p.compAttack.get());
    db.setRelease (p.compRelease.get());
    db.setDrive ((distOn ? p.distDrive.get() : 0.0f) * L);
    db.setDriveMode ((int) p.distMode.get());
    db.setCrunch ((distOn ? p.distCrunch.get() : 0.0f) * L);
    // With distortion off, the damp is set to the module's off frequency instead of the parameter.
    db.setDamp (distOn ? p.distDamp.get() : Lanternmoth::DrumBussModule::dampOffHz);
    db.setBoomAmount ((boomOn ? p.compBoomAmount.get() : 0.0f) * L);
    db.setBoomFreq (p.compBoomFreq.get());
    db.setBoomDecay (p.compBoomDecay.get());
    // Solo holds only while the boom section itself is on.
    db.setBoomSolo (boomOn && p.compBoomSolo.isOn());
    db.setTransients ((compOn ? p.compTransients.get() : 0.0f) * L);
    drumBussWasActive = true;
    return true;
}

void LanternmothAudioProcessor::applyTapeSettings (float intensity) noexcept
{
    // Same scaling as the drum buss: tape magnitude as a fraction times the global amount.
    const float L = p.tapeMagnitude.get() * 0.01f * intensity;
    tapeModule.setSaturation (L * p.tapeSat.get());
    tapeModule.setWow (L * p.tapeWow.get());
    tapeModule.setFlutter (L * p.tapeFlutter.get());
    tapeModule.setWear (L * p.tapeWear.get());
    tapeModule.setFlux (L * p.tapeFlux.get());
    // The wet proportion as the previous block left it: a fully dry mix stops the movement.
    tapeModule.setMixAmount (dryWetSmoother.getCurrentValue());
}

void LanternmothAudioProcessor::applyResamplerSettings (float intensity) noexcept
{
    const float L = p.resMagnitude.get() * 0.01f * intensity;
    // Rate and bit depth pass through unscaled; only the mix follows the amounts.
    resamplerModule.setTargetRate (p.resSampleRate.get());
    resamplerModule.setBitDepth (p.resBitDepth.get());
    resamplerModule.setMix (L * p.resMix.get());
}

void LanternmothAudioProcessor::setOutputTargets() noexcept
{
    // The output amount scales the wet proportion: a dry/wet of 100 with an output magnitude of 50
    // targets 0.5.
    const float outAmount = p.outMagnitude.get() * 0.01f;
    outputGainSmoother.setTargetValue (outputGain (p.outputGain.get(), decibelsToGain));
    dryWetSmoother.setTargetValue (p.masterDryWet.get() / 100.0f * outAmount);
    widthSmoother.setTargetValue (p.stereoWidth.get() / 100.0f);
}

void LanternmothAudioProcessor::mixStereo (const juce::dsp::AudioBlock<float>& block, float o, float m,
                                           float w) noexcept
{
    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);
    const float* dryLeft = dryBuffer.getReadPointer (0);
    const float* dryRight = dryBuffer.getReadPointer (1);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // m of 1 is fully wet and 0 fully dry.
        const float l = (1.0f - m) * dryLeft[i] + m * left[i];
        const float r = (1.0f - m) * dryRight[i] + m * right[i];
        const float mid = (l + r) * 0.5f;
        // Width scales only the side signal: l = 1, r = 0 with w = 0 gives 0.5 on both sides, and
        // w = 1 leaves the pair unchanged.
        const float side = (l - r) * 0.5f * w;
        left[i] = (mid + side) * o;
        right[i] = (mid - side) * o;
    }
}

void LanternmothAudioProcessor::mixPerSample (const juce::dsp::AudioBlock<float>& block, int ch) noexcept
{
    const int n = (int) block.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        // Each smoother advances once per sample, whatever the channel count.
        const float o = outputGainSmoother.getNextValue();
        const float m = dryWetSmoother.getNextValue();
        const float w = widthSmoother.getNextValue();
        for (int c = 0; c < ch; ++c)
        {
            float& y = block.getChannelPointer ((size_t) c)[i];
            y = (1.0f - m) * dryBuffer.getSample (c, i) + m * y;
        }
        // Width applies only to a stereo pair; other channel counts get mix and gain alone.
        if (ch == 2)
        {
            float& left = block.getChannelPointer (0)[i];
            float& right = block.getChannelPointer (1)[i];
            const float mid = (left + right) * 0.5f;
            const float side = (left - right) * 0.5f * w;
            left = mid + side;
            right = mid - side;
        }
        for (int c = 0; c < ch; ++c)
            block.getChannelPointer ((size_t) c)[i] *= o;
    }
}

void LanternmothAudioProcessor::renderBypassPath (const juce::dsp::AudioBlock<float>& block, bool tapeOn)
{
    // Bypass keeps the same delays as the active path, so the latency reported to the host still
    // matches the output.
    delayDry (block);
    if (tapeOn)
        tapeModule.processBypassDelay (block);
}

void LanternmothAudioProcessor::guardAndMeter (juce::AudioBuffer<float>& buffer,
                                               const juce::dsp::AudioBlock<float>& block)
{
    float peak = 0.0f;
    bool finite = true;
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* x = block.getChannelPointer (c);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            if (! std::isfinite (x[i]))
                finite = false;
            peak = juce::jmax (peak, std::abs (x[i]));
        }
    }

    // Any non-finite sample resets every stage and silences the whole buffer, and the meter is not
    // updated.
    if (! finite)
    {
        resetAfterNonFiniteAudio (buffer);
        return;
    }

    const float current = outputPeak.load (std::memory_order_relaxed);
    // The meter rises 60% of the way toward a higher peak and falls 5% toward a lower one: 0.2
    // toward 1.0 gives 0.68, and 1.0 toward 0 gives 0.95.
    outputPeak.store (current + (peak - current) * (peak > current ? 0.6f : 0.05f), std::memory_order_relaxed);
}

void LanternmothAudioProcessor::resetAfterNonFiniteAudio (juce::AudioBuffer<float>& buffer)
{
    ActivityLog::getInstance().pushBreadcrumb ("!! non-finite audio \xe2\x80\x94 DSP reset", 0, 0, 0, 0);
    eqModule.reset();
    drumBussModule.reset();
    tapeModule.reset();
    resamplerModule.reset();
    dryDelay.reset();
    dryBuffer.clear();
    buffer.clear();
    // The meter restarts from zero with the cleared output.
    outputPeak.store (0.0f, std::memory_order_relaxed);
}

void LanternmothAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = Lanternmoth::captureStateTree (parameters);
    // Without a valid state tree nothing is written to destData.
    if (! copy.isValid())
        return;

    auto& presets = presetManager;
    const bool hasPreset = presets.getCurrentIndex() >= 0;
    // The name is stored only while a preset is selected, and the dirty flag is false otherwise.
    copy.setProperty (Lanternmoth::presetNameProperty, hasPreset ? presets.getCurrentPresetName() : juce::String(),
                      nullptr);
    copy.setProperty (Lanternmoth::presetDirtyProperty, hasPreset && presets.isDirty(), nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void LanternmothAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    struct Target
    {
        juce::RangedAudioParameter* parameter;
        float value;
    };

    // Host garbage, a truncated project or a hostile block: either a complete
    // state or nothing, and never an exception into the host. Everything is
    // read from the new tree before the state shares it with the message
    // thread.
    juce::ValueTree tree;
    std::vector<Target> targets;
    juce::String savedName;
    bool savedDirty = false;
    try
    {
        juce::String text;
        // A block that fails to decode or parse returns early and leaves the current state as it
        // is.
        if (! Lanternmoth::decodeStateBlock (text, data, sizeInBytes))
            return;

        const auto xml = Lanternmoth::parseStateXml (text);
        if (xml == nullptr)
            return;

        tree = Lanternmoth::buildStateTree (*xml, parameters);
        // Each child whose id names a parameter becomes a target with its saved plain value.
        for (const auto& child : tree)
            if (auto* param = parameters.getParameter (child.getProperty ("id").toString()))
                targets.push_back ({ param, (float) (double) child.getProperty ("value") });

        savedDirty = Lanternmoth::readStateFlag (tree.getProperty (Lanternmoth::presetDirtyProperty).toString());
        savedName = tree.getProperty (Lanternmoth::presetNameProperty).toString();
    }
    catch (...)
    {
        // Any exception while reading ends the load before the parameters are touched.
        return;
    }

    {
        // The loading scope is held only while the tree is replaced and the values are settled;
        // the preset is selected after it ends.
        const Lanternmoth::PresetManager::LoadingScope loading (presetManager);
        // The new tree goes in first, then every parameter is settled on its exact saved value and
        // shown to the host.
        parameters.replaceState (tree);
        for (const auto& target : targets)
            settleOnValue (*target.parameter, target.value);
    }

    // Restores the saved preset selection together with its saved dirty flag.
    presetManager.selectPresetByName (savedName, savedDirty);
}

// The plugin's entry point: each call builds a new processor instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new LanternmothAudioProcessor(); }
