/*
 * Plays WAVE images from memory, one at a time, on a single worker thread. PlaySound finds the
 * image length, PlaySoundImage parses it, and Player::Play copies the samples into a Job, opens an
 * output stream and hands the job over in m_pending. Run moves it to m_current and PlayJob writes
 * it out in short pieces. One mutex and one condition variable guard the handover, and a new
 * sound, a purge or a device change first goes through StopLocked, so two outputs are never open
 * together. WaveRecorder stands in for ALSA behind the same interfaces and has a lock of its own.
 */
#include "platform/ui/Sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <thread>

WaveOutStream::~WaveOutStream() = default;
WaveOutDevice::~WaveOutDevice() = default;

namespace
{
// Sounds larger than this are not taken (the samples are copied).
constexpr size_t kMaxSoundBytes = 64u << 20;

// ---- ALSA ---------------------------------------------------------------------
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Owns the opened PCM handle from construction and closes it on destruction. ALSA counts in frames
// while the buffer pointer counts in bytes, so m_frameBytes converts between them.
class AlsaStream final : public WaveOutStream
{
public:
    AlsaStream(snd_pcm_t* pcm, size_t frameBytes) : m_pcm(pcm), m_frameBytes(frameBytes) {}
    ~AlsaStream() override { snd_pcm_close(m_pcm); }
    bool Write(const uint8_t* frames, size_t count) override
    {
        while (count)
        {
            // May take fewer frames than asked, hence the loop. With 4-byte frames, if 500 of 882
            // are taken, the pointer moves 2000 bytes and 382 frames remain.
            snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, frames, count);
            if (n == -EAGAIN)
                continue;
            if (n < 0)
            {
                // An underrun or a suspended device: recover once, else give up.
                if (snd_pcm_recover(m_pcm, (int)n, 1) < 0)
                    return false;
                // Neither the pointer nor the count has moved, so the same frames are offered
                // again after recovery.
                continue;
            }
            frames += (size_t)n * m_frameBytes;
            count -= (size_t)n;
        }
        return true;
    }
    void Drain() override { snd_pcm_drain(m_pcm); }
    void Drop() override { snd_pcm_drop(m_pcm); }

private:
    snd_pcm_t* m_pcm;
    size_t m_frameBytes;
};

class AlsaDevice final : public WaveOutDevice
{
public:
    // The handler is global to alsa-lib: from here on its error messages are swallowed for the
    // whole process.
    AlsaDevice() { snd_lib_error_set_handler(&QuietAlsa); }
    UINT DeviceCount() override
    {
        // Starting from -1 asks for the first card; ALSA sets card back to -1 after the last one,
        // which ends the loop.
        int card = -1;
        UINT n = 0;
        while (snd_card_next(&card) == 0 && card >= 0)
            n++;
        return n;
    }
    std::unique_ptr<WaveOutStream> Open(const WaveFormat& f) override
    {
        snd_pcm_t* pcm = nullptr;
        // Mode 0 opens in blocking mode, so writes wait for room in the buffer and thereby pace
        // the worker thread.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
            return nullptr;
        snd_pcm_format_t format = f.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // Resampling allowed, 100 ms of latency.
        if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, f.channels,
                               f.samplesPerSec, 1, 100000) < 0)
        {
            // No AlsaStream owns the handle yet, so it has to be closed by hand here.
            snd_pcm_close(pcm);
            return nullptr;
        }
        return std::make_unique<AlsaStream>(pcm, f.blockAlign);
    }
};

// ---- the player ----------------------------------------------------------------
struct Job
{
    WaveFormat format;
    std::vector<uint8_t> samples;
    std::unique_ptr<WaveOutStream> stream;
    // Atomic because PlayJob reads it without the player's lock while StopLocked sets it.
    std::atomic<bool> stop{false};
    // Guarded by the player's lock. A blocking Play waits for this, and reads ok only after seeing
    // it set.
    bool done = false;
    // Stays false for a job replaced before it started; a job stopped while playing still ends
    // with true.
    bool ok = false;
};

// One thread plays one sound at a time; a new sound, a purge and the end of
// the process stop the one playing and wait until its output is closed.
class Player
{
public:
    ~Player()
    {
        {
            std::unique_lock<std::mutex> l(m_lock);
            // Set before stopping, so that the worker leaves its loop instead of waiting for
            // another job. The lock is released before the join because Run needs it to wake up
            // and return.
            m_quit = true;
            StopLocked(l);
        }
        m_cv.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    WaveOutDevice* Device()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return DeviceLocked();
    }

    WaveOutDevice* SetDevice(WaveOutDevice* device)
    {
        std::unique_lock<std::mutex> l(m_lock);
        // The old stream may still point into the old device, as RecorderStream does, so it must
        // be closed before the caller gets that device back.
        StopLocked(l);
        WaveOutDevice* old = m_device;
        m_device = device;
        return old;
    }

    void Purge()
    {
        std::unique_lock<std::mutex> l(m_lock);
        StopLocked(l);
    }

    BOOL Play(const WaveImage& img, bool wait)
    {
        auto job = std::make_shared<Job>();
        job->format = img.format;
        // Copied before the lock is taken, so a large sound does not hold up other callers.
        job->samples.assign(img.samples, img.samples + img.frames * img.format.blockAlign);
        std::unique_lock<std::mutex> l(m_lock);
        // The previous sound ends here even if the new one then fails to open. Its output is
        // closed before the next is opened.
        StopLocked(l);
        WaveOutDevice* device = DeviceLocked();
        if (device->DeviceCount() == 0)
            return FALSE;
        job->stream = device->Open(img.format);
        if (!job->stream)
            return FALSE;
        // The thread starts with the first sound that opens and then serves all later ones. It
        // cannot pick up the job until this call gives up the lock.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Run(); });
        m_pending = job;
        m_cv.notify_all();
        if (!wait)
            return TRUE;
        // Waiting releases the lock for the worker. The local shared_ptr keeps the job alive for
        // reading ok after the player has dropped it.
        m_cv.wait(l, [&] { return job->done; });
        return job->ok;
    }

private:
    // Call with m_lock held. The ALSA device is created when first needed and then kept.
    WaveOutDevice* DeviceLocked()
    {
        if (m_device)
            return m_device;
        if (!m_alsa)
            m_alsa = std::make_unique<AlsaDevice>();
        return m_alsa.get();
    }

    // Stops the sound waiting or playing and waits until the thread let it go.
    void StopLocked(std::unique_lock<std::mutex>& l)
    {
        if (m_pending)
        {
            m_pending->done = true; // replaced before it started: not played
            m_pending.reset();
            m_cv.notify_all();
        }
        if (m_current)
        {
            // Set before Interrupt, so that PlayJob finds the flag as soon as a waiting Write
            // returns.
            m_current->stop = true;
            if (m_current->stream)
                m_current->stream->Interrupt();
            // The wait gives up the lock, which Run needs to close the stream and clear m_current.
            m_cv.wait(l, [&] { return !m_current; });
        }
    }

    void Run()
    {
        std::unique_lock<std::mutex> l(m_lock);
        for (;;)
        {
            m_cv.wait(l, [&] { return m_quit || m_pending; });
            if (m_quit)
                return;
            // Pending becomes current under one hold of the lock, so StopLocked finds the job in
            // one place or the other.
            std::shared_ptr<Job> job = std::move(m_pending);
            m_current = job;
            // Playing happens unlocked; otherwise no other call could get in to stop the sound.
            l.unlock();
            job->ok = PlayJob(*job);
            l.lock();
            // Closed under the lock (a stop may be interrupting the output
            // meanwhile), and before anyone is told.
            job->stream.reset();
            job->done = true;
            m_current.reset();
            m_cv.notify_all();
        }
    }

    // Returns false only when a write fails; being stopped counts as success.
    static bool PlayJob(Job& job)
    {
        const size_t block = job.format.blockAlign;
        // At 22050 Hz a chunk is 441 frames, so 1000 frames go out as 441, 441 and 118. The
        // minimum of 1 keeps the loop advancing at rates below 50.
        const size_t frames = job.samples.size() / block;
        // Written 20 ms at a time, so a stop is heard at once.
        const size_t chunk = std::max<size_t>(1, job.format.samplesPerSec / 50);
        for (size_t at = 0; at < frames && !job.stop; at += chunk)
        {
            if (!job.stream->Write(job.samples.data() + at * block, std::min(chunk, frames - at)))
            {
                job.stream->Drop();
                return false;
            }
        }
        if (job.stop)
            job.stream->Drop();
        else
            job.stream->Drain();
        return true;
    }

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::thread m_worker;
    bool m_quit = false;
    // At most one job waits and one plays; both pointers are guarded by m_lock.
    std::shared_ptr<Job> m_pending, m_current;
    // Not owned; null selects m_alsa.
    WaveOutDevice* m_device = nullptr;
    std::unique_ptr<AlsaDevice> m_alsa;
};

Player& ThePlayer()
{
    // Built on first use and destroyed at process exit, where the destructor stops the sound and
    // joins the thread.
    static Player player;
    return player;
}
} // namespace

// ---- the recorder ---------------------------------------------------------------
class RecorderStream final : public WaveOutStream
{
public:
    // Keeps an index, not a pointer, because m_sounds may move its elements when another sound is
    // added.
    RecorderStream(WaveRecorder* owner, size_t index) : m_owner(owner), m_index(index) {}
    bool Write(const uint8_t* frames, size_t count) override
    {
        std::unique_lock<std::mutex> l(m_owner->m_lock);
        if (m_owner->m_hold && !m_interrupted)
        {
            // Counted and announced so that WaitHeldWrite can tell that a write has reached the
            // hold.
            m_owner->m_heldWrites++;
            m_owner->m_cv.notify_all();
            m_owner->m_cv.wait(l, [&] { return !m_owner->m_hold || m_interrupted; });
            m_owner->m_heldWrites--;
        }
        if (m_interrupted)
            return true; // the player sees its stop flag next
        WaveRecorder::Sound& s = m_owner->m_sounds[m_index];
        s.bytes.insert(s.bytes.end(), frames, frames + count * s.format.blockAlign);
        return true;
    }
    void Drain() override
    {
        std::lock_guard<std::mutex> g(m_owner->m_lock);
        m_owner->m_sounds[m_index].drained = true;
    }
    void Drop() override
    {
        std::lock_guard<std::mutex> g(m_owner->m_lock);
        m_owner->m_sounds[m_index].dropped = true;
    }
    // Runs with the player's lock held and takes the recorder's inside it. Recorder code must
    // therefore not call the player while holding its own lock.
    void Interrupt() override
    {
        std::lock_guard<std::mutex> g(m_owner->m_lock);
        m_interrupted = true;
        m_owner->m_cv.notify_all();
    }

private:
    WaveRecorder* m_owner;
    size_t m_index;
    bool m_interrupted = false; // under the owner's lock
};

void WaveRecorder::SetDeviceCount(UINT n)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_devices = n;
}

void WaveRecorder::Hold(bool hold)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_hold = hold;
    m_cv.notify_all();
}

bool WaveRecorder::WaitHeldWrite(int ms)
{
    std::unique_lock<std::mutex> l(m_lock);
    // Gives false if the time runs out with no write held.
    return m_cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return m_heldWrites > 0; });
}

std::vector<WaveRecorder::Sound> WaveRecorder::Sounds() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // Returns a copy, so the caller can inspect it while recording goes on.
    return m_sounds;
}

UINT WaveRecorder::DeviceCount()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_devices;
}

std::unique_ptr<WaveOutStream> WaveRecorder::Open(const WaveFormat& format)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_devices == 0)
        return nullptr;
    // Each successful open adds an entry, even if no frame is ever written to it.
    m_sounds.push_back(Sound{format, {}, false, false});
    return std::make_unique<RecorderStream>(this, m_sounds.size() - 1);
}

// ---- the calls ------------------------------------------------------------------
WaveOutDevice* SoundSetOutput(WaveOutDevice* device)
{
    return ThePlayer().SetDevice(device);
}

UINT waveOutGetNumDevs()
{
    return ThePlayer().Device()->DeviceCount();
}

BOOL PlaySoundImage(const void* image, size_t size, DWORD flags)
{
    // Handled before the image is looked at, so a purge works with a null image.
    if (flags & SND_PURGE)
    {
        ThePlayer().Purge();
        return TRUE;
    }
    WaveImage img;
    if (!image || size > kMaxSoundBytes || !ParseWave(image, size, &img))
        return FALSE;
    // SND_SYNC is 0 and has no bit to test, so the absence of SND_ASYNC means wait.
    return ThePlayer().Play(img, (flags & SND_ASYNC) == 0);
}

BOOL PlaySound(LPCSTR sound, HMODULE, DWORD flags)
{
    if (!sound || (flags & SND_PURGE))
    {
        ThePlayer().Purge();
        return TRUE;
    }
    if (!(flags & SND_MEMORY))
        return FALSE;
    // A size of 0 means no usable length was found, and the call answers FALSE.
    size_t size = WaveImageSize(sound);
    return size ? PlaySoundImage(sound, size, flags) : FALSE;
}
