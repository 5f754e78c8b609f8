/* An ALSA device that misbehaves as real ones do, for the end-to-end tests: an external I/O plug-in
   (ioplug) clocked by a thread of its own, a period at a time (woken late, as when the whole
   program that loaded it was stopped, all it owes at once, as a card that ran on meanwhile). Its
   capture side plays a 440 Hz sine at half scale; its playback side writes the frames it took, the
   peak of the last period and its delay (the frames taken since its last prepare less those its
   clock played: below zero, it played what it never took) into its status file ("<frames> <peak>
   <delay>"). snd_pcm_delay tells each stream's delay as a card's driver does. Every key but
   presence is optional; without them it is a steady 48 kHz device of 1 or 2 channels.

     presence FILE   it is there while FILE exists: without it, opening fails with -ENODEV and a running
                     stream fails with -ENODEV, as a USB interface pulled out does (absent at the
                     program's start and made later: a device plugged in after the start)
     hold FILE       while FILE exists it hangs, as a sound server stopped does: its pointer stands and
                     its poll descriptor never becomes ready, so a blocking read or write waits until
                     the file goes, a non-blocking one gets -EAGAIN and a wait times out
     spin FILE       while FILE exists its pointer stands but its poll descriptor still wakes every
                     period, with poll_revents saying nothing is ready, as some plug-ins do
     xrun FILE       while FILE exists every other period is an xrun: the pointer reports -EPIPE until
                     the stream is prepared and started again
     stuck FILE      while FILE exists stopping, preparing or closing the stream waits until it goes, as
                     a plug-in waiting on a paused sound server without a timeout does
     open_delay S    each open takes S seconds more, as a slow device's does
     start_delay S   each start takes S seconds more, as a card's that restarts slowly after an xrun
     open_hold FILE  while FILE exists an open waits until it goes, as a device whose plug-in is stuck
                     opening does
     rates [R ...]   the rates it offers (48000 alone by default)
     channels_min N, channels_max N   the channels it offers (1 and 2 by default)
     signal_channel N   the capture's sine on channel N alone (counted from 0), the others silent
     period_sizes [N ...]   the periods it runs, as a card whose periods are powers of two (a list in
                     bytes, as a plug-in can give it: exact in frames at channels_max channels)
     period_bytes_min N   its shortest period in bytes (256 by default), as a card whose constraint
                     is in bytes: 4096 makes 256 frames of two float channels run as 512
     speed X         its clock runs at X times real time (0.5 half speed, 2 double)
     speed_file FILE    while FILE holds a number, that is the speed, read every period
     late FILE       while FILE holds a number N, every tenth period's interrupt comes N ms late and
                     then moves all the periods it owes at once, as a card's held up by the system does
     overruns 1      a capture its reader let fall a whole ring behind is an xrun, as a card's is (ioplug
                     alone counts such a ring's frames modulo the ring and never stops)
     status FILE     the playback side's status
     period_file FILE   the period it runs, in frames, written there once set

   Each stream is opened with its own definition, so type asym gives the two different settings.

   .asoundrc:
     pcm_type.gravlok_vanishing { lib "/path/libasound_module_pcm_gravlok_vanishing.so" }
     pcm.!default { type gravlok_vanishing  presence "/path/present"  hold "/path/hold"  status "/path/status" }
   or, capture fixed at 2 channels of 44.1 kHz and playback at 48 kHz:
     pcm.in { type gravlok_vanishing  presence "/path/present"  rates [ 44100 ]  channels_min 2 }
     pcm.out { type gravlok_vanishing  presence "/path/present"  rates [ 48000 ] }
     pcm.!default { type asym  capture.pcm "in"  playback.pcm "out" } */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { presenceFile, holdFile, spinFile, xrunFile, stuckFile, openHoldFile, speedFile, statusFile, periodFile, lateFile, fileCount };
static const char* const fileKeys[fileCount] = { "presence", "hold", "spin", "xrun", "stuck", "open_hold", "speed_file", "status",
                                                 "period_file", "late" };

enum { maxRates = 16, maxPeriodSizes = 16 };

typedef struct
{
    char* files[fileCount];
    double openDelay, startDelay, speed;
    unsigned int rates[maxRates], rateCount, channelsMin, channelsMax;
    unsigned int periodSizes[maxPeriodSizes], periodSizeCount, periodBytesMin;
    int signalChannel, overruns;
} Settings;

typedef struct
{
    snd_pcm_ioplug_t io;
    Settings settings;
    int wake, status;   /* wake: the poll descriptor, an eventfd the clock raises once a period */
    pthread_t clock;
    int clockRunning;
    atomic_int stopping, xrun;
    atomic_ullong position;   /* the frames the hardware moved since the start */
    atomic_llong taken;       /* the frames transferred since the last prepare */
    double phase;
    unsigned long long frames;
    int statusLength;
} Vanishing;

static int exists (const Vanishing* v, int file)
{
    return v->settings.files[file] != NULL && access (v->settings.files[file], F_OK) == 0;
}

/* Pulled out: from now on the stream is disconnected, and every read or write fails with -ENODEV. */
static int pulledOut (Vanishing* v)
{
    if (exists (v, presenceFile))
        return 0;

    snd_pcm_ioplug_set_state (&v->io, SND_PCM_STATE_DISCONNECTED);
    return 1;
}

/* The number a file holds, or 0. */
static double numberIn (const char* file)
{
    double number = 0.0;
    FILE* f = file != NULL ? fopen (file, "r") : NULL;

    if (f != NULL)
    {
        if (fscanf (f, "%lf", &number) != 1)
            number = 0.0;

        fclose (f);
    }

    return number;
}

static double speed (const Vanishing* v)
{
    const double fromFile = numberIn (v->settings.files[speedFile]);
    return fromFile > 0.0 ? fromFile : v->settings.speed;
}

static void addNanoseconds (struct timespec* t, long long nanoseconds)
{
    nanoseconds += t->tv_nsec;
    t->tv_sec += (time_t) (nanoseconds / 1000000000);
    t->tv_nsec = (long) (nanoseconds % 1000000000);
}

/* The hardware: once a period of its clock's time a period moves and the poll descriptor is raised.
   Held, neither; spinning, only the descriptor; in an xrun storm, every other period is an xrun.
   Pulled out, it keeps raising the descriptor, for poll_revents to say so. */
static void* runClock (void* data)
{
    Vanishing* v = data;
    const double period = (double) v->io.period_size * 1e9 / v->io.rate;

    /* A card's clock is its interrupt, which nothing holds up: real-time where the system allows. */
    const struct sched_param interrupt = { .sched_priority = 80 };
    (void) pthread_setschedparam (pthread_self(), SCHED_FIFO, &interrupt);
    struct timespec next;
    clock_gettime (CLOCK_MONOTONIC, &next);

    for (unsigned long long tick = 1; ! atomic_load (&v->stopping); ++tick)
    {
        const long long step = (long long) (period / speed (v));
        addNanoseconds (&next, step);
        clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);

        if (tick % 10 == 0)
        {
            struct timespec late = next;
            addNanoseconds (&late, (long long) (numberIn (v->settings.files[lateFile]) * 1e6));
            clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &late, NULL);
        }

        const int present = exists (v, presenceFile);

        /* Woken late (the whole program was stopped: this thread is in it), it moves all the
           periods it owes at once, as a card that ran on meanwhile is found to have. */
        struct timespec now;
        clock_gettime (CLOCK_MONOTONIC, &now);
        const long long late = (now.tv_sec - next.tv_sec) * 1000000000LL + (now.tv_nsec - next.tv_nsec);
        const long long owed = late > step ? late / step : 0;
        addNanoseconds (&next, owed * step);

        if (present && exists (v, holdFile))
        {
            clock_gettime (CLOCK_MONOTONIC, &next);   /* released, it goes on from there */
            continue;
        }

        if (present && exists (v, xrunFile) && tick % 2 == 0)
            atomic_store (&v->xrun, 1);
        else if (! (present && exists (v, spinFile)))
            atomic_fetch_add (&v->position, v->io.period_size * (snd_pcm_uframes_t) (1 + owed));

        const uint64_t one = 1;
        (void) ! write (v->wake, &one, sizeof one);
    }

    return NULL;
}

static int vanishingStop (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;

    while (exists (v, stuckFile))
        usleep (10000);

    if (v->clockRunning)
    {
        atomic_store (&v->stopping, 1);
        pthread_join (v->clock, NULL);
        v->clockRunning = 0;
    }

    atomic_store (&v->xrun, 0);
    return 0;
}

static void sleepSeconds (double seconds)
{
    struct timespec t = { (time_t) seconds, (long) ((seconds - (double) (time_t) seconds) * 1e9) };
    while (nanosleep (&t, &t) < 0 && errno == EINTR) {}
}

static int vanishingStart (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    sleepSeconds (v->settings.startDelay);
    vanishingStop (io);
    atomic_store (&v->stopping, 0);
    atomic_store (&v->position, 0);
    const int err = pthread_create (&v->clock, NULL, runClock, v);
    v->clockRunning = err == 0;
    return -err;
}

/* The frames the clock moved since the start less those transferred since the prepare (those
   transferred before the start, a playback's prefill, count). */
static long long moved (Vanishing* v)
{
    return (long long) atomic_load (&v->position) - atomic_load (&v->taken);
}

/* A capture whose reader let it fall a whole ring behind has been overwritten: an xrun, once. */
static int fellARingBehind (Vanishing* v)
{
    if (! v->settings.overruns || v->io.stream != SND_PCM_STREAM_CAPTURE || moved (v) <= (long long) v->io.buffer_size)
        return 0;

    atomic_store (&v->xrun, 1);
    return 1;
}

static int vanishingDelay (snd_pcm_ioplug_t* io, snd_pcm_sframes_t* delay)
{
    Vanishing* v = io->private_data;
    *delay = (snd_pcm_sframes_t) (io->stream == SND_PCM_STREAM_CAPTURE ? moved (v) : -moved (v));
    return 0;
}

static int vanishingPrepare (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    vanishingStop (io);
    atomic_store (&v->position, 0);
    atomic_store (&v->taken, 0);
    return 0;
}

static snd_pcm_sframes_t vanishingPointer (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;

    if (pulledOut (v) || (io->state != SND_PCM_STATE_RUNNING && io->state != SND_PCM_STATE_DRAINING))
        return 0;

    if (atomic_load (&v->xrun) || fellARingBehind (v))
        return -EPIPE;

    return (snd_pcm_sframes_t) (atomic_load (&v->position) % io->buffer_size);
}

static void writeStatus (Vanishing* v, snd_pcm_uframes_t size, float peak)
{
    char line[96];
    v->frames += size;
    const int length = snprintf (line, sizeof line, "%llu %.6f %lld\n", v->frames, peak, -moved (v));

    /* Truncated only when shorter: on a busy disk a truncate can hold the writing thread for long. */
    if (pwrite (v->status, line, (size_t) length, 0) == length && length < v->statusLength)
        (void) ftruncate (v->status, length);

    v->statusLength = length;
}

static snd_pcm_sframes_t vanishingTransfer (snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                            snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    Vanishing* v = io->private_data;

    if (pulledOut (v))
        return -ENODEV;

    float peak = 0.0f;

    for (snd_pcm_uframes_t i = 0; i < size; ++i)
    {
        const float sine = 0.5f * (float) sin (v->phase);
        v->phase = fmod (v->phase + 2.0 * M_PI * 440.0 / io->rate, 2.0 * M_PI);

        for (unsigned int c = 0; c < io->channels; ++c)
        {
            float* sample = (float*) ((char*) areas[c].addr + (areas[c].first + areas[c].step * (offset + i)) / 8);

            if (io->stream == SND_PCM_STREAM_CAPTURE)
                *sample = v->settings.signalChannel < 0 || (int) c == v->settings.signalChannel ? sine : 0.0f;
            else if (fabsf (*sample) > peak)
                peak = fabsf (*sample);
        }
    }

    atomic_fetch_add (&v->taken, (long long) size);

    if (io->stream == SND_PCM_STREAM_PLAYBACK && v->status >= 0)
        writeStatus (v, size, peak);

    return (snd_pcm_sframes_t) size;
}

static int vanishingHwParams (snd_pcm_ioplug_t* io, snd_pcm_hw_params_t* params)
{
    const Vanishing* v = io->private_data;
    FILE* f = v->settings.files[periodFile] != NULL ? fopen (v->settings.files[periodFile], "w") : NULL;
    (void) params;

    if (f != NULL)
    {
        fprintf (f, "%lu\n", (unsigned long) io->period_size);
        fclose (f);
    }

    return 0;
}

static int vanishingPollRevents (snd_pcm_ioplug_t* io, struct pollfd* fds, unsigned int nfds, unsigned short* revents)
{
    Vanishing* v = io->private_data;
    const unsigned short ready = io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    uint64_t ticks;
    (void) fds;
    (void) nfds;

    if (read (v->wake, &ticks, sizeof ticks) < 0 && errno != EAGAIN)
        return -errno;

    if (pulledOut (v))
        *revents = POLLERR;
    else if (atomic_load (&v->xrun) && snd_pcm_ioplug_set_state (io, SND_PCM_STATE_XRUN) == 0)
        *revents = ready | POLLERR;   /* as the kernel's drivers say it, the state already told */
    else
        *revents = exists (v, holdFile) || exists (v, spinFile) ? 0 : ready;

    return 0;
}

static void freeSettings (Settings* s)
{
    for (int i = 0; i < fileCount; ++i)
        free (s->files[i]);
}

static int vanishingClose (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    vanishingStop (io);
    close (v->wake);

    if (v->status >= 0)
        close (v->status);

    freeSettings (&v->settings);
    free (v);
    return 0;
}

static const snd_pcm_ioplug_callback_t callbacks = {
    .start = vanishingStart,
    .stop = vanishingStop,
    .prepare = vanishingPrepare,   /* after an xrun: it starts afresh */
    .pointer = vanishingPointer,
    .delay = vanishingDelay,
    .transfer = vanishingTransfer,
    .poll_revents = vanishingPollRevents,
    .hw_params = vanishingHwParams,
    .close = vanishingClose,
};

/* Its periods in bytes, the only way a plug-in can give them: a list, or a range from the minimum. */
static int constrainPeriods (snd_pcm_ioplug_t* io, const Settings* s)
{
    const unsigned int frameBytes = 4 * s->channelsMax;
    unsigned int bytes[maxPeriodSizes];

    if (s->periodSizeCount == 0)
        return snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, s->periodBytesMin, 4096 * frameBytes);

    for (unsigned int i = 0; i < s->periodSizeCount; ++i)
        bytes[i] = s->periodSizes[i] * frameBytes;

    return snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, s->periodSizeCount, bytes);
}

static int constrain (snd_pcm_ioplug_t* io, const Settings* s)
{
    static const unsigned int access[] = { SND_PCM_ACCESS_RW_INTERLEAVED };
    static const unsigned int formats[] = { SND_PCM_FORMAT_FLOAT_LE };
    int err;

    if ((err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0
        || (err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats)) < 0
        || (err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_RATE, s->rateCount, s->rates)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_CHANNELS, s->channelsMin, s->channelsMax)) < 0
        || (err = constrainPeriods (io, s)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIODS, 2, 8)) < 0)
        return err;

    return 0;
}

/* A number or a list of positive numbers, at most max of them. */
static int readList (unsigned int* values, unsigned int* count, unsigned int max, snd_config_t* entry)
{
    snd_config_iterator_t i, next;
    long value;
    *count = 0;

    if (snd_config_get_integer (entry, &value) >= 0)
    {
        values[(*count)++] = (unsigned int) value;
        return value > 0 ? 0 : -EINVAL;
    }

    snd_config_for_each (i, next, entry)
    {
        if (*count == max || snd_config_get_integer (snd_config_iterator_entry (i), &value) < 0 || value <= 0)
            return -EINVAL;

        values[(*count)++] = (unsigned int) value;
    }

    return *count > 0 ? 0 : -EINVAL;
}

static int readCount (unsigned int* count, snd_config_t* entry)
{
    long value;

    if (snd_config_get_integer (entry, &value) < 0 || value < 0 || value > 64)
        return -EINVAL;

    *count = (unsigned int) value;
    return 0;
}

/* One key of the definition into the settings: -EINVAL when unknown or of the wrong type. */
static int readSetting (Settings* s, snd_config_t* entry, const char* id)
{
    const char* file;

    for (int f = 0; f < fileCount; ++f)
        if (strcmp (id, fileKeys[f]) == 0)
            return snd_config_get_string (entry, &file) >= 0 && (s->files[f] = strdup (file)) != NULL ? 0 : -EINVAL;

    if (strcmp (id, "open_delay") == 0)
        return snd_config_get_ireal (entry, &s->openDelay) >= 0 && s->openDelay >= 0.0 ? 0 : -EINVAL;

    if (strcmp (id, "start_delay") == 0)
        return snd_config_get_ireal (entry, &s->startDelay) >= 0 && s->startDelay >= 0.0 ? 0 : -EINVAL;

    if (strcmp (id, "speed") == 0)
        return snd_config_get_ireal (entry, &s->speed) >= 0 && s->speed > 0.0 ? 0 : -EINVAL;

    if (strcmp (id, "rates") == 0)
        return readList (s->rates, &s->rateCount, maxRates, entry);

    if (strcmp (id, "period_sizes") == 0)
        return readList (s->periodSizes, &s->periodSizeCount, maxPeriodSizes, entry);

    if (strcmp (id, "period_bytes_min") == 0)
    {
        long bytes = 0;
        const int err = snd_config_get_integer (entry, &bytes) >= 0 && bytes > 0 ? 0 : -EINVAL;
        s->periodBytesMin = (unsigned int) bytes;
        return err;
    }

    if (strcmp (id, "channels_min") == 0)
        return readCount (&s->channelsMin, entry);

    if (strcmp (id, "channels_max") == 0)
        return readCount (&s->channelsMax, entry);

    if (strcmp (id, "overruns") == 0)
        return (s->overruns = snd_config_get_bool (entry)) >= 0 ? 0 : -EINVAL;

    if (strcmp (id, "signal_channel") == 0)
    {
        unsigned int channel;
        const int err = readCount (&channel, entry);
        s->signalChannel = (int) channel;
        return err;
    }

    return -EINVAL;
}

static int readSettings (Settings* s, snd_config_t* conf)
{
    snd_config_iterator_t i, next;
    *s = (Settings) { .speed = 1.0, .rates = { 48000 }, .rateCount = 1, .channelsMin = 1, .channelsMax = 2, .signalChannel = -1,
                     .periodBytesMin = 64 * 4 };

    snd_config_for_each (i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry (i);
        const char* id;

        if (snd_config_get_id (entry, &id) < 0 || strcmp (id, "comment") == 0 || strcmp (id, "type") == 0
            || strcmp (id, "hint") == 0)
            continue;

        if (readSetting (s, entry, id) < 0)
        {
            SNDERR ("Bad or unknown field %s", id);
            return -EINVAL;
        }
    }

    if (s->files[presenceFile] == NULL || s->channelsMin < 1 || s->channelsMin > s->channelsMax)
    {
        SNDERR ("No presence file, or no channels");
        return -EINVAL;
    }

    return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC (gravlok_vanishing)
{
    (void) root;
    Settings settings;
    int err = readSettings (&settings, conf);

    if (err == 0)
    {
        sleepSeconds (settings.openDelay);

        while (settings.files[openHoldFile] != NULL && access (settings.files[openHoldFile], F_OK) == 0)
            usleep (10000);

        err = access (settings.files[presenceFile], F_OK) == 0 ? 0 : -ENODEV;
    }

    Vanishing* v = err == 0 ? calloc (1, sizeof (Vanishing)) : NULL;

    if (v == NULL)
    {
        freeSettings (&settings);
        return err < 0 ? err : -ENOMEM;
    }

    v->settings = settings;
    v->wake = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    v->status = stream == SND_PCM_STREAM_PLAYBACK && settings.files[statusFile] != NULL
                  ? open (settings.files[statusFile], O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;

    /* An open before left a line there: this open's first, shorter, line cuts it off (read
       together, they were two lines, and the frames of neither). */
    struct stat before;
    v->statusLength = v->status >= 0 && fstat (v->status, &before) == 0 ? (int) before.st_size : 0;
    v->io.version = SND_PCM_IOPLUG_VERSION;
    v->io.name = "GRAVLOK vanishing test device";
    v->io.callback = &callbacks;
    v->io.private_data = v;
    v->io.poll_fd = v->wake;
    v->io.poll_events = POLLIN;   /* readable once a period; poll_revents says which way */
    v->io.mmap_rw = 0;

    if ((err = snd_pcm_ioplug_create (&v->io, name, stream, mode)) < 0)
    {
        close (v->wake);

        if (v->status >= 0)
            close (v->status);

        freeSettings (&v->settings);
        free (v);
        return err;
    }

    if ((err = constrain (&v->io, &v->settings)) < 0)
    {
        snd_pcm_ioplug_delete (&v->io);
        return err;
    }

    *pcmp = v->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL (gravlok_vanishing);
