#include "platform/OpenGL/VBO.h"

#include <GL/glew.h>

namespace KRN {

VBO::VBO(uint32_t usage, uint32_t capacity) : m_usage(usage)
{
    (void)capacity;
    glGenBuffers(1, &m_buffer);
}

VBO::~VBO() { glDeleteBuffers(1, &m_buffer); }

void VBO::bind() const { glBindBuffer(GL_ARRAY_BUFFER, m_buffer); }

void VBO::activate(uint32_t floatCount, uint32_t floatsPerVertex, const float* data)
{
    m_floatCount = floatCount;
    m_floatsPerVertex = floatsPerVertex;
    bind();
    if (!m_uploadPending)
        return;
    GLsizeiptr bytes = GLsizeiptr(floatCount) * GLsizeiptr(sizeof(float));
    // Orphan the old store first so the driver need not wait for draws that
    // still read it.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, m_usage);
    if (floatCount != 0)
        glBufferData(GL_ARRAY_BUFFER, bytes, data, m_usage);
    if (m_usage == StaticDraw)
        m_uploadPending = false;
}

void VBO::drawArrays(uint32_t mode, int first, int count) const { glDrawArrays(mode, first, count); }

void VBO::drawElements(uint32_t mode, int count, const uint16_t* indices) const
{
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void VBO::drawElements(uint32_t mode, int count, const uint32_t* indices) const
{
    glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
}

bool VBO::instancingAvailable() { return GLEW_ARB_draw_instanced && glDrawArraysInstancedARB; }

void VBO::drawArraysInstanced(uint32_t mode, int first, int count, int instances) const
{
    if (instancingAvailable())
        glDrawArraysInstancedARB(mode, first, count, instances);
}

} // namespace KRN
