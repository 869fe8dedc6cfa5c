#pragma once

#include "components/audio/MusicChunk.h"

namespace KRN {

// A music chunk with an intro before its loops and an outro in place of the
// next loop when it is stopped, so the music begins and ends with composed
// sections on the grid. The outro always sounds to its end; the stop clock
// (set when the outro begins) only cuts the last regular loop. Without an
// intro it starts, and without an outro it stops, as a plain chunk.
class MusicChunkTransitioned : public MusicChunk {
    KRN_COMPONENT(MusicChunkTransitioned, MusicChunk, UpdateStage::PostDraw | UpdateStage::PostSound)
public:
    struct Def : MusicChunk::Def {
        Symbol inTransition;
        Symbol outTransition;
        V2u transitionsLength{1, 1}; // bars of the intro (x) and the outro (y)
    };

    static void declareProperties(ComponentProperties<MusicChunkTransitioned>& p);

    void init(void* data, InitStage::Enum stage) override;
    const Chunk* getFirstChunk() override;
    void onChunkPlay() override;
    bool stopRightAway() const override { return m_outTransition.sound == nullptr; }
    bool stop() override;

    Symbol inTransition() const { return m_inTransition.name; }
    void setInTransition(Symbol name) { loadChunkFromName(&m_inTransition, name); }
    Symbol outTransition() const { return m_outTransition.name; }
    void setOutTransition(Symbol name) { loadChunkFromName(&m_outTransition, name); }
    V2u transitionsLength() const { return V2u(m_inTransition.numBars, m_outTransition.numBars); }
    void setTransitionsLength(V2u bars);

    bool looping() const { return m_looping; }
    const Chunk& intro() const { return m_inTransition; }
    const Chunk& outro() const { return m_outTransition; }

protected:
    void reloadSounds() override;

private:
    Chunk m_inTransition{Symbol(), nullptr, 1};
    Chunk m_outTransition{Symbol(), nullptr, 1};
    bool m_looping = false;
};

} // namespace KRN
