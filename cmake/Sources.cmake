# Everything under Source/ that compiles into the shared code, one block per folder.
set(GRAVLOK_SOURCES
    # engine
    Source/engine/EngineSettings.h

    # processor
    Source/processor/GravlokAudioProcessor.cpp
    Source/processor/GravlokAudioProcessor.h
)
