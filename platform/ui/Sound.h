// Sounds: PlaySound of a WAVE image in memory (PCM, 8 or 16 bits, mono or
// stereo), played through ALSA, on the player's own thread for SND_ASYNC.
// A new sound stops the one playing; PlaySound(NULL, ...) or SND_PURGE stops
// it. With no wave output device (waveOutGetNumDevs() == 0) nothing plays
// and PlaySound answers FALSE. There is no default sound, so a sound that
// cannot be played plays nothing, with or without SND_NODEFAULT.
//
// The output is a seam (WaveOutDevice): tests put a WaveRecorder in ALSA's
// place and look at the frames it got.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WaveFile.h"
#include "platform/core/WinTypes.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_PURGE 0x0040

// Plays the sound `sound` points at (with SND_MEMORY: a WAVE image, whose
// length its RIFF header gives); null or SND_PURGE stops the sound playing.
// Only images in memory are played: the names of files, resources and system
// sounds give FALSE. SND_ASYNC returns once the sound started; otherwise the
// call returns when it ended. FALSE: no device, the image is no WAVE image
// of a kind above, or the output could not be opened.
PLATFORM_API BOOL PlaySound(LPCSTR sound, HMODULE module, DWORD flags);
// The same for an image of `size` bytes: nothing past `size` is read even
// when the RIFF header claims more. The samples are copied, so the caller's
// memory may go as soon as the call returns.
PLATFORM_API BOOL PlaySoundImage(const void* image, size_t size, DWORD flags);
// The machine's wave output devices (0: no sound card).
PLATFORM_API UINT waveOutGetNumDevs();

// ---- the output seam --------------------------------------------------------
// One opened output: Write is called on the player's thread only, Interrupt
// from any thread (it makes a waiting Write return soon).
class PLATFORM_API WaveOutStream
{
public:
    virtual ~WaveOutStream();
    // Queues `count` whole frames; false when the output failed.
    virtual bool Write(const uint8_t* frames, size_t count) = 0;
    // Waits until what was queued has been heard.
    virtual void Drain() = 0;
    // Throws away what is queued (the sound was stopped).
    virtual void Drop() = 0;
    virtual void Interrupt() {}
};

class PLATFORM_API WaveOutDevice
{
public:
    virtual ~WaveOutDevice();
    virtual UINT DeviceCount() = 0;
    // Null when the output cannot take the format or is busy.
    virtual std::unique_ptr<WaveOutStream> Open(const WaveFormat& format) = 0;
};

// Puts `device` in ALSA's place (null: ALSA again) after stopping the sound
// playing; returns the one in use before (null for ALSA). The device must
// stay alive until it is replaced.
PLATFORM_API WaveOutDevice* SoundSetOutput(WaveOutDevice* device);

// A wave output that plays nothing and records what it was given.
class PLATFORM_API WaveRecorder : public WaveOutDevice
{
public:
    struct Sound
    {
        WaveFormat format;
        std::vector<uint8_t> bytes; // the frames written, in order
        bool drained = false;       // played to its end
        bool dropped = false;       // stopped before its end
    };

    explicit WaveRecorder(UINT devices = 1) : m_devices(devices) {}
    void SetDeviceCount(UINT n);
    // While held, each write waits until the hold is let go or the sound is
    // stopped: a sound stays "playing" as long as a test needs.
    void Hold(bool hold);
    // Waits up to `ms` for a write to be waiting in the hold.
    bool WaitHeldWrite(int ms);
    std::vector<Sound> Sounds() const;

    UINT DeviceCount() override;
    std::unique_ptr<WaveOutStream> Open(const WaveFormat& format) override;

private:
    friend class RecorderStream;
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    UINT m_devices;
    bool m_hold = false;
    int m_heldWrites = 0;
    std::vector<Sound> m_sounds;
};
