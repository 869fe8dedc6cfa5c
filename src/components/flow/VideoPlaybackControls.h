#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {

// Stands between the global video events and the platform's video player:
// "playVideo" shows the node "videoTransitionPanel", starts the player (a
// task at the end of the frame) and activates this component a second of
// real time later (also while paused); "videoPlaybackLoading" lets the
// "video" group through and pauses "sfx" and "music"; "videoPlaybackStarting"
// shows the video on the node's SpriteRenderer and hides the panel;
// "videoPlaybackEnding" and "stopVideo" bring the sound back, hide the
// sprite and idle the component. While active it drives the player every
// frame. Our player does nothing and sends nothing: the three player events
// come from level data only.
class VideoPlaybackControls : public Component {
    KRN_COMPONENT(VideoPlaybackControls, Component, UpdateStage::FrameAnimate)
public:
    struct Def : Component::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    void onPlay(void*);
    void onStop(void*);
    void onVideoPlaybackLoading(void*);
    void onVideoPlaybackStarting(void*);
    void onVideoPlaybackEnding(void*);

    // The start tasks and activation sequences of the plays so far.
    const std::vector<PoolHandle>& startTasks() const { return m_tasks; }
    const std::vector<PoolHandle>& sequences() const { return m_sequences; }

private:
    void setSpriteActive(bool active);
    static void setPanelActive(bool active);

    std::vector<PoolHandle> m_tasks;
    std::vector<PoolHandle> m_sequences;
};

} // namespace KRN
