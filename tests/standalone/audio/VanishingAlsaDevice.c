/* An ALSA device that can be pulled out or hang, for the end-to-end tests: an external I/O plug-in
   (ioplug) clocked by a thread of its own, a period at a time. It is there while its presence file
   exists; without it, opening fails and a running stream fails with -ENODEV, as a USB interface
   pulled out does. While its hold file (optional) exists it hangs, as a sound server stopped does:
   its hardware pointer stands and its poll descriptor never becomes ready, so a blocking read or
   write waits until the file goes, a non-blocking one gets -EAGAIN and a wait times out. Its
   capture side plays a 440 Hz sine at half scale; its playback side writes the frames it took and
   the peak of the last period into its status file ("<frames> <peak>").

   .asoundrc:
     pcm_type.gravlok_vanishing { lib "/path/libasound_module_pcm_gravlok_vanishing.so" }
     pcm.!default { type gravlok_vanishing  presence "/path/present"  hold "/path/hold"  status "/path/status" } */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

typedef struct
{
    snd_pcm_ioplug_t io;
    int wake, status;   /* wake: the poll descriptor, an eventfd the clock raises once a period */
    char *presence, *hold;
    pthread_t clock;
    int clockRunning;
    atomic_int stopping;
    atomic_ullong position;   /* the frames the hardware moved since the start */
    double phase;
    unsigned long long frames;
} Vanishing;

/* Pulled out: from now on the stream is disconnected, and every read or write fails with -ENODEV. */
static int pulledOut (Vanishing* v)
{
    if (access (v->presence, F_OK) == 0)
        return 0;

    snd_pcm_ioplug_set_state (&v->io, SND_PCM_STATE_DISCONNECTED);
    return 1;
}

static int held (const Vanishing* v)
{
    return v->hold != NULL && access (v->hold, F_OK) == 0;
}

static void addNanoseconds (struct timespec* t, long long nanoseconds)
{
    nanoseconds += t->tv_nsec;
    t->tv_sec += (time_t) (nanoseconds / 1000000000);
    t->tv_nsec = (long) (nanoseconds % 1000000000);
}

/* The hardware: a period moves, and the poll descriptor is raised, once a period of wall-clock time,
   but not while held. Pulled out, it keeps raising the descriptor, for poll_revents to say so. */
static void* runClock (void* data)
{
    Vanishing* v = data;
    const long long period = (long long) v->io.period_size * 1000000000LL / v->io.rate;
    struct timespec next;
    clock_gettime (CLOCK_MONOTONIC, &next);

    while (! atomic_load (&v->stopping))
    {
        addNanoseconds (&next, period);
        clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);

        if (held (v) && access (v->presence, F_OK) == 0)
        {
            clock_gettime (CLOCK_MONOTONIC, &next);   /* released, it goes on from there */
            continue;
        }

        atomic_fetch_add (&v->position, v->io.period_size);
        const uint64_t one = 1;
        (void) ! write (v->wake, &one, sizeof one);
    }

    return NULL;
}

static int vanishingStop (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;

    if (v->clockRunning)
    {
        atomic_store (&v->stopping, 1);
        pthread_join (v->clock, NULL);
        v->clockRunning = 0;
    }

    return 0;
}

static int vanishingStart (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    vanishingStop (io);
    atomic_store (&v->stopping, 0);
    atomic_store (&v->position, 0);
    const int err = pthread_create (&v->clock, NULL, runClock, v);
    v->clockRunning = err == 0;
    return -err;
}

static snd_pcm_sframes_t vanishingPointer (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;

    if (pulledOut (v) || io->state != SND_PCM_STATE_RUNNING)
        return 0;

    return (snd_pcm_sframes_t) (atomic_load (&v->position) % io->buffer_size);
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
                *sample = sine;
            else if (fabsf (*sample) > peak)
                peak = fabsf (*sample);
        }
    }

    if (io->stream == SND_PCM_STREAM_PLAYBACK && v->status >= 0)
    {
        char line[64];
        v->frames += size;
        const int length = snprintf (line, sizeof line, "%llu %.6f\n", v->frames, peak);

        if (pwrite (v->status, line, (size_t) length, 0) == length)
            (void) ftruncate (v->status, length);
    }

    return (snd_pcm_sframes_t) size;
}

static int vanishingPollRevents (snd_pcm_ioplug_t* io, struct pollfd* fds, unsigned int nfds, unsigned short* revents)
{
    Vanishing* v = io->private_data;
    uint64_t ticks;
    (void) fds;
    (void) nfds;

    if (read (v->wake, &ticks, sizeof ticks) < 0 && errno != EAGAIN)
        return -errno;

    *revents = pulledOut (v) ? POLLERR : held (v) ? 0 : io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    return 0;
}

static int vanishingClose (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    vanishingStop (io);
    close (v->wake);

    if (v->status >= 0)
        close (v->status);

    free (v->presence);
    free (v->hold);
    free (v);
    return 0;
}

static const snd_pcm_ioplug_callback_t callbacks = {
    .start = vanishingStart,
    .stop = vanishingStop,
    .pointer = vanishingPointer,
    .transfer = vanishingTransfer,
    .poll_revents = vanishingPollRevents,
    .close = vanishingClose,
};

static int constrain (snd_pcm_ioplug_t* io)
{
    static const unsigned int access[] = { SND_PCM_ACCESS_RW_INTERLEAVED };
    static const unsigned int formats[] = { SND_PCM_FORMAT_FLOAT_LE };
    static const unsigned int rates[] = { 48000 };
    int err;

    if ((err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0
        || (err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats)) < 0
        || (err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_RATE, 1, rates)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64 * 4, 4096 * 8)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIODS, 2, 8)) < 0)
        return err;

    return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC (gravlok_vanishing)
{
    const char *presence = NULL, *hold = NULL, *status = NULL;
    snd_config_iterator_t i, next;
    (void) root;

    snd_config_for_each (i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry (i);
        const char* id;

        if (snd_config_get_id (entry, &id) < 0 || strcmp (id, "comment") == 0 || strcmp (id, "type") == 0
            || strcmp (id, "hint") == 0)
            continue;

        if (strcmp (id, "presence") == 0 && snd_config_get_string (entry, &presence) >= 0)
            continue;

        if (strcmp (id, "hold") == 0 && snd_config_get_string (entry, &hold) >= 0)
            continue;

        if (strcmp (id, "status") == 0 && snd_config_get_string (entry, &status) >= 0)
            continue;

        SNDERR ("Unknown field %s", id);
        return -EINVAL;
    }

    if (presence == NULL)
    {
        SNDERR ("No presence file");
        return -EINVAL;
    }

    if (access (presence, F_OK) != 0)
        return -ENODEV;

    Vanishing* v = calloc (1, sizeof (Vanishing));

    if (v == NULL)
        return -ENOMEM;

    v->presence = strdup (presence);
    v->hold = hold != NULL ? strdup (hold) : NULL;
    v->wake = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    v->status = stream == SND_PCM_STREAM_PLAYBACK && status != NULL ? open (status, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
    v->io.version = SND_PCM_IOPLUG_VERSION;
    v->io.name = "GRAVLOK vanishing test device";
    v->io.callback = &callbacks;
    v->io.private_data = v;
    v->io.poll_fd = v->wake;
    v->io.poll_events = POLLIN;   /* readable once a period; poll_revents says which way */
    v->io.mmap_rw = 0;

    int err = snd_pcm_ioplug_create (&v->io, name, stream, mode);

    if (err < 0)
    {
        close (v->wake);
        free (v->presence);
        free (v->hold);
        free (v);
        return err;
    }

    if ((err = constrain (&v->io)) < 0)
    {
        snd_pcm_ioplug_delete (&v->io);
        return err;
    }

    *pcmp = v->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL (gravlok_vanishing);
