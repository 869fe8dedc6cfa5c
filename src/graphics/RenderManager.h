#pragma once

#include "core/Singleton.h"

namespace KRN {

// The front end of drawing: faces registered each frame, drawn through named
// cameras. Not built yet: render data, cameras and the OpenGL state come with
// the graphics core; until then nothing registers faces and nothing is drawn.
class RenderManager {
public:
    // Probes the OpenGL capabilities and binds the render configuration.
    void init();
    // Bracket the frame's registration phase.
    void lock();
    void unlock();
    // Lets every camera prepare its frame.
    void predraw();
    // Draws the frame.
    void draw();
    // Destroys the vertex buffers, the render chain and the cameras.
    void shutdown();
};

} // namespace KRN
