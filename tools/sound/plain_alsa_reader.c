/* A plain ALSA reader, the yardstick for the program's ALSA driver: it captures (and with -d plays
   silence back, duplex as the program runs) at a given period, 4 periods a ring, float at 48 kHz,
   recovering at once from every xrun (drop, prepare, start: no rest), and prints
   "xruns frames seconds" after the run.

     gcc -O2 -o plain_alsa_reader tools/sound/plain_alsa_reader.c -lasound
     plain_alsa_reader [-c capture_pcm] [-p playback_pcm] [-d] [-P period] [-s seconds] [-f fifo_priority]

   An xrun of either stream is one dropout: both are restarted together, as the program does. */
#include <alsa/asoundlib.h>

#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { rate = 48000, channels = 2, periodsInRing = 4 };

static double now (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec / 1e9;
}

static snd_pcm_t* openStream (const char* name, snd_pcm_stream_t direction, snd_pcm_uframes_t period)
{
    snd_pcm_t* pcm = NULL;
    snd_pcm_hw_params_t* hw;
    snd_pcm_uframes_t ring = period * periodsInRing;
    int err;

    snd_pcm_hw_params_alloca (&hw);

    if ((err = snd_pcm_open (&pcm, name, direction, 0)) < 0
        || (err = snd_pcm_hw_params_any (pcm, hw)) < 0
        || (err = snd_pcm_hw_params_set_access (pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0
        || (err = snd_pcm_hw_params_set_format (pcm, hw, SND_PCM_FORMAT_FLOAT_LE)) < 0
        || (err = snd_pcm_hw_params_set_channels (pcm, hw, channels)) < 0
        || (err = snd_pcm_hw_params_set_rate (pcm, hw, rate, 0)) < 0
        || (err = snd_pcm_hw_params_set_period_size_near (pcm, hw, &period, NULL)) < 0
        || (err = snd_pcm_hw_params_set_buffer_size_near (pcm, hw, &ring)) < 0
        || (err = snd_pcm_hw_params (pcm, hw)) < 0)
    {
        fprintf (stderr, "%s: %s\n", name, snd_strerror (err));
        exit (1);
    }

    return pcm;
}

/* Both streams from a standstill: playback primed with two periods of silence, then started. */
static void start (snd_pcm_t* capture, snd_pcm_t* playback, const float* silence, snd_pcm_uframes_t period)
{
    snd_pcm_drop (capture);
    snd_pcm_prepare (capture);

    if (playback != NULL)
    {
        snd_pcm_drop (playback);
        snd_pcm_prepare (playback);
        snd_pcm_writei (playback, silence, period);
        snd_pcm_writei (playback, silence, period);
        snd_pcm_start (playback);
    }

    snd_pcm_start (capture);
}

int main (int argc, char** argv)
{
    const char* captureName = "gravlok_in";
    const char* playbackName = "gravlok_out";
    int duplex = 0, priority = 0, option;
    snd_pcm_uframes_t period = 128;
    double seconds = 30.0;

    while ((option = getopt (argc, argv, "c:p:dP:s:f:")) != -1)
    {
        switch (option)
        {
            case 'c': captureName = optarg; break;
            case 'p': playbackName = optarg; break;
            case 'd': duplex = 1; break;
            case 'P': period = (snd_pcm_uframes_t) atoi (optarg); break;
            case 's': seconds = atof (optarg); break;
            case 'f': priority = atoi (optarg); break;
            default: fprintf (stderr, "usage: %s [-c pcm] [-p pcm] [-d] [-P period] [-s seconds] [-f fifo_priority]\n", argv[0]); return 2;
        }
    }

    if (priority > 0)
    {
        struct sched_param parameters = { .sched_priority = priority };
        if (sched_setscheduler (0, SCHED_FIFO, &parameters) != 0)
            fprintf (stderr, "SCHED_FIFO %d refused (%s): running at ordinary priority\n", priority, strerror (errno));
    }

    snd_pcm_t* capture = openStream (captureName, SND_PCM_STREAM_CAPTURE, period);
    snd_pcm_t* playback = duplex ? openStream (playbackName, SND_PCM_STREAM_PLAYBACK, period) : NULL;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca (&hw);
    snd_pcm_hw_params_current (capture, hw);
    snd_pcm_hw_params_get_period_size (hw, &period, NULL);

    float* buffer = calloc (period * channels, sizeof (float));
    float* silence = calloc (period * channels, sizeof (float));
    long long frames = 0;
    long xruns = 0;

    start (capture, playback, silence, period);
    const double began = now();

    while (now() - began < seconds)
    {
        snd_pcm_sframes_t got = snd_pcm_readi (capture, buffer, period);

        if (got > 0)
        {
            frames += got;
            if (playback != NULL)
                got = snd_pcm_writei (playback, silence, (snd_pcm_uframes_t) got);
        }

        if (got == -EPIPE)
        {
            ++xruns;
            start (capture, playback, silence, period);
        }
        else if (got < 0 && got != -EAGAIN)
        {
            fprintf (stderr, "%s\n", snd_strerror ((int) got));
            return 1;
        }
    }

    printf ("%ld %lld %.2f\n", xruns, frames, now() - began);
    snd_pcm_close (capture);
    if (playback != NULL)
        snd_pcm_close (playback);
    free (buffer);
    free (silence);
    return 0;
}
