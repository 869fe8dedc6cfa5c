#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <map>
#include <memory>

namespace KRN {

class Camera2D;
class Framebuffer;
class Node;

// The post-processing path. While post-processing is on, each active camera
// draws its scene into a framebuffer of its own; a sprite node on the
// camera's framebuffer layer (39 to 41) shows that framebuffer's texture
// through a post-processing material, and the composite goes to the screen
// followed by the interface layers.
class RenderChain {
public:
    // How the chain makes the sprite node of a framebuffer: a node from the
    // node template "sprite", which carries a "SpriteRenderer". By default
    // the node manager's createFromTemplate; tools and tests may install
    // their own maker. Without a sprite no framebuffer can be shown, so none
    // is made.
    struct SpriteNodes {
        Node* (*createFromTemplate)(const char* templateName, const char* nodeName) = nullptr;
    };
    static SpriteNodes& spriteNodes();

    RenderChain();
    ~RenderChain();
    RenderChain(const RenderChain&) = delete;
    RenderChain& operator=(const RenderChain&) = delete;

    // A framebuffer for every camera, in name order, numbered from 0.
    void createFramebuffers();
    void destroyFramebuffers();
    // The "pp_<camera>_<path>" sprite node and a framebuffer of the size; null
    // when the sprite node cannot be made.
    std::unique_ptr<Framebuffer> createFramebuffer(FixedSymbol cameraName, uint32_t cameraNumber, uint32_t path,
                                                   V2i size, bool depth);
    // Draws one camera through its framebuffer; a camera without one draws
    // nothing this frame.
    void renderPP(Camera2D& camera, uint32_t path);

    Framebuffer* framebuffer(const Camera2D* camera) const;
    size_t framebufferCount() const { return m_framebuffers.size(); }

private:
    std::map<const Camera2D*, std::unique_ptr<Framebuffer>> m_framebuffers;
};

} // namespace KRN
