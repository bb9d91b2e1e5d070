/*
 * Plays the loopback device's limited mix on OpenAL's own default device by streaming it through
 * one source. Opening builds the loopback backend first, then a second device and context whose
 * queue is primed with silence, and last starts a feeder thread that swaps each played buffer for
 * a freshly mixed block. The two contexts stay apart because each thread picks its own through
 * alcSetThreadContext. Closing joins the feeder before it touches the source, the buffers or the
 * context. Without the EFX header, opening just fails with an error and closing does nothing.
 */
#include <chrono>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
// The browser's OpenAL has no loopback device to feed from (nor thread-local contexts).
#if __has_include(<AL/efx.h>)
#define LAB_OWN_DEVICE_FEED 1
#else
#define LAB_OWN_DEVICE_FEED 0
#endif

#include "platform/audio/openal_backend.h"
#include "platform/compat/platform_traits.h"
#include "platform/core/log.h"

// OpenAL's own device as the sound card: it plays one stereo source, which a thread of ours keeps
// fed with the loopback device's mix through the limiter, as SDL's callback would.
namespace engine {
#if LAB_OWN_DEVICE_FEED
namespace {

// Named apart from openal_backend.cpp's own: the two may be built as one unit.
ALCdevice* outDevice(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* outContext(void* p) { return static_cast<ALCcontext*>(p); }

// Shared by the loopback mix and the buffers it is copied into, so a block of 480 frames lasts 10
// ms on both sides.
constexpr int kOwnDeviceRate = 48000;

} // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::openOwnDevice(std::string& error) {
    if (!compat::kThreadsAvailable) {
        error = "no thread to feed OpenAL's own device";
        return nullptr;
    }
    std::unique_ptr<OpenAlBackend> backend = openLoopback(kOwnDeviceRate, error);
    if (!backend) return nullptr;
    // On failure the unique_ptr takes the loopback backend down too, and `error` already holds the
    // reason.
    if (!backend->startOwnDevice(error)) return nullptr;
    return backend;
}

bool OpenAlBackend::startOwnDevice(std::string& error) {
    // The thread speaks to its own context while the game's thread speaks to the loopback one.
    auto setThreadContext =
        reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") || !setThreadContext) {
        error = "OpenAL has no thread-local contexts (ALC_EXT_thread_local_context)";
        return false;
    }
    ALCdevice* device = static_cast<ALCdevice*>(openDefaultDevice());
    if (!device) {
        error = "OpenAL's own device could not be opened";
        return false;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, kOwnDeviceRate, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        error = "no context on OpenAL's own device";
        // Closed by hand: m_out does not hold the device yet, so closeOwnDevice() would return at
        // once.
        alcCloseDevice(device);
        return false;
    }
    OwnOutput& out = m_out;
    // From here on closeOwnDevice() can undo everything, even before the feeder exists.
    out.device = device;
    out.context = context;
    out.setThreadContext = reinterpret_cast<void*>(setThreadContext);
    if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
        out.pause = reinterpret_cast<void*>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        out.resume = reinterpret_cast<void*>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        // Both or neither, so a device is never paused without a way to resume it.
        if (!out.pause || !out.resume) out.pause = out.resume = nullptr;
    }
    setThreadContext(context);
    // Drops any older error. OpenAL keeps the first error until it is read, so the single check
    // after alSourcePlay covers all the setup calls in between.
    alGetError();
    out.floats = alIsExtensionPresent("AL_EXT_FLOAT32");
    alGenSources(1, &out.source);
    alGenBuffers(OwnOutput::kBuffers, out.buffers);
    alSourcei(out.source, AL_SOURCE_RELATIVE, AL_TRUE);
    // The mix is already stereo: straight to the speakers, not placed in a space again.
    if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(out.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // The feeder only refills buffers that have been played, so the queue has to start full; with
    // an empty one it would never get a buffer to fill.
    const std::vector<float> silence(std::size_t(OwnOutput::kFrames) * 2, 0.0f);
    const std::vector<std::int16_t> silence16(silence.size(), 0);
    for (unsigned buffer : out.buffers) {
        if (out.floats)
            alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, silence.data(), ALsizei(silence.size() * sizeof(float)), kOwnDeviceRate);
        else
            alBufferData(buffer, AL_FORMAT_STEREO16, silence16.data(),
                         ALsizei(silence16.size() * sizeof(std::int16_t)), kOwnDeviceRate);
    }
    alSourceQueueBuffers(out.source, OwnOutput::kBuffers, out.buffers);
    alSourcePlay(out.source);
    const bool ok = alGetError() == AL_NO_ERROR;
    // Gives this thread back the process-wide context, so that its later calls reach the loopback
    // one again.
    setThreadContext(nullptr);
    if (!ok) {
        error = "OpenAL's own device could not stream the mix";
        closeOwnDevice();
        return false;
    }
    if (const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER))
        m_deviceName = std::string("OpenAL ") + name + " through OpenAL loopback";
    // Set before the thread starts, or its loop could see false and end at once.
    out.feeding = true;
    out.feeder = std::thread([this] { feedOwnDevice(); });
    return true;
}

void OpenAlBackend::feedOwnDevice() {
    OwnOutput& out = m_out;
    reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(out.setThreadContext)(outContext(out.context));
    std::vector<float> block(std::size_t(OwnOutput::kFrames) * 2);
    std::vector<std::int16_t> block16(out.floats ? 0 : block.size());
    while (out.feeding) {
        ALint done = 0;
        alGetSourcei(out.source, AL_BUFFERS_PROCESSED, &done);
        for (; done > 0; --done) {
            ALuint buffer = 0;
            // A buffer has to leave the queue before alBufferData may refill it. Taking the oldest
            // and queueing it again at the end keeps the blocks in order.
            alSourceUnqueueBuffers(out.source, 1, &buffer);
            {
                // Held for the mix and the limiter only, so whoever waits on the lock is not kept
                // waiting by the conversion and upload.
                std::lock_guard<std::mutex> hold(m_mixLock);
                mixInto(block.data(), OwnOutput::kFrames);
                m_limiter->process(block.data(), OwnOutput::kFrames);
            }
            if (out.floats) {
                alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, block.data(), ALsizei(block.size() * sizeof(float)),
                             kOwnDeviceRate);
            } else {
                // Counts on samples within -1 to 1; the cast truncates, so 0.5 gives 16383.
                for (std::size_t i = 0; i < block.size(); ++i) block16[i] = std::int16_t(block[i] * 32767.0f);
                alBufferData(buffer, AL_FORMAT_STEREO16, block16.data(),
                             ALsizei(block16.size() * sizeof(std::int16_t)), kOwnDeviceRate);
            }
            alSourceQueueBuffers(out.source, 1, &buffer);
        }
        // Starved (the machine was busy for longer than the queue lasts): it plays on from here.
        ALint state = AL_PLAYING;
        alGetSourcei(out.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && !out.suspended) alSourcePlay(out.source);
        // Well below the 10 ms a buffer lasts, so a played one is replaced long before the other
        // three run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(out.setThreadContext)(nullptr);
}

#else

std::unique_ptr<OpenAlBackend> OpenAlBackend::openOwnDevice(std::string& error) {
    error = "OpenAL has no loopback device here";
    return nullptr;
}

void OpenAlBackend::closeOwnDevice() {}

#endif

#if LAB_OWN_DEVICE_FEED
void OpenAlBackend::closeOwnDevice() {
    OwnOutput& out = m_out;
    // Nothing was opened, or it is closed already: a repeated call is harmless.
    if (!out.device) return;
    out.feeding = false;
    // The feeder may be waiting for m_mixLock, so the caller must not hold it here. After the join
    // no other thread uses this context.
    if (out.feeder.joinable()) out.feeder.join();
    auto setThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(out.setThreadContext);
    setThreadContext(outContext(out.context));
    alSourceStop(out.source);
    // Detaches the queue; OpenAL refuses to delete buffers a source still holds.
    alSourcei(out.source, AL_BUFFER, 0);
    alDeleteSources(1, &out.source);
    alDeleteBuffers(OwnOutput::kBuffers, out.buffers);
    setThreadContext(nullptr);
    // Context before device: alcCloseDevice fails while the device still has one.
    alcDestroyContext(outContext(out.context));
    alcCloseDevice(outDevice(out.device));
    out.device = out.context = nullptr;
}

#endif

} // namespace engine
