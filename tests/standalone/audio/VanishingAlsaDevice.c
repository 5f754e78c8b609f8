/* An ALSA device that can be pulled out, for the end-to-end tests: an external I/O plug-in
   (ioplug) clocked by a timer. It is there while its presence file exists; without it, opening
   fails and a running stream fails with -ENODEV, as a USB interface pulled out does. Its capture
   side plays a 440 Hz sine at half scale; its playback side writes the frames it took and the peak
   of the last period into its status file ("<frames> <peak>").

   .asoundrc:
     pcm_type.gravlok_vanishing { lib "/path/libasound_module_pcm_gravlok_vanishing.so" }
     pcm.!default { type gravlok_vanishing  presence "/path/present"  status "/path/status" } */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct
{
    snd_pcm_ioplug_t io;
    int timer, status;
    char* presence;
    struct timespec started;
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

static double secondsSince (const struct timespec* start)
{
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) (now.tv_sec - start->tv_sec) + (double) (now.tv_nsec - start->tv_nsec) * 1e-9;
}

static int vanishingStart (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    const double period = (double) io->period_size / io->rate;
    struct itimerspec tick;
    tick.it_interval.tv_sec = (time_t) period;
    tick.it_interval.tv_nsec = (long) ((period - (double) tick.it_interval.tv_sec) * 1e9);
    tick.it_value = tick.it_interval;
    clock_gettime (CLOCK_MONOTONIC, &v->started);
    return timerfd_settime (v->timer, 0, &tick, NULL) < 0 ? -errno : 0;
}

static int vanishingStop (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    struct itimerspec off;
    memset (&off, 0, sizeof off);
    timerfd_settime (v->timer, 0, &off, NULL);
    return 0;
}

/* The hardware moves one frame per frame of wall-clock time. */
static snd_pcm_sframes_t vanishingPointer (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;

    if (pulledOut (v) || io->state != SND_PCM_STATE_RUNNING)
        return 0;

    return (snd_pcm_sframes_t) ((unsigned long long) (secondsSince (&v->started) * io->rate) % io->buffer_size);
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
    unsigned long long expirations;
    (void) fds;
    (void) nfds;

    if (read (v->timer, &expirations, sizeof expirations) < 0 && errno != EAGAIN)
        return -errno;

    *revents = pulledOut (v) ? POLLERR : io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    return 0;
}

static int vanishingClose (snd_pcm_ioplug_t* io)
{
    Vanishing* v = io->private_data;
    close (v->timer);

    if (v->status >= 0)
        close (v->status);

    free (v->presence);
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
    const char *presence = NULL, *status = NULL;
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
    v->timer = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    v->status = stream == SND_PCM_STREAM_PLAYBACK && status != NULL ? open (status, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
    v->io.version = SND_PCM_IOPLUG_VERSION;
    v->io.name = "GRAVLOK vanishing test device";
    v->io.callback = &callbacks;
    v->io.private_data = v;
    v->io.poll_fd = v->timer;
    v->io.poll_events = POLLIN;   /* the timer is readable once a period; poll_revents says which way */
    v->io.mmap_rw = 0;

    int err = snd_pcm_ioplug_create (&v->io, name, stream, mode);

    if (err < 0)
    {
        close (v->timer);
        free (v->presence);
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
