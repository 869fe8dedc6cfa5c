/*
 * Manages the storage of a GL buffer and issues the draw calls. Data gets in either by a copy,
 * when activate or activateIndices finds an upload pending, or by the caller writing between
 * mapForWriting and unmap. Both ways size the store through reserveStore, which acts on whatever
 * is bound to the target, so bind has to come first.
 */
#include "platform/OpenGL/VBO.h"

#include <GL/glew.h>

#include <algorithm>

namespace KRN {

// Capacity is counted in 4-byte elements. Only the buffer name is made here; storage follows with
// the first non-empty upload or mapping.
VBO::VBO(uint32_t usage, uint32_t capacity, Target target)
    : m_usage(usage), m_target(target), m_initialBytes(size_t(capacity) * 4)
{
    glGenBuffers(1, &m_buffer);
}

VBO::~VBO() { glDeleteBuffers(1, &m_buffer); }

void VBO::bind() const { glBindBuffer(m_target, m_buffer); }

void VBO::reserveStore(size_t bytes)
{
    if (bytes <= m_storeBytes)
        return;
    // A stream buffer keeps room to grow; a static one is written rarely.
    const size_t wanted = m_usage == StaticDraw ? bytes : std::max(bytes * 2, m_storeBytes * 2);
    // A stream store of 1000 bytes asked for 1200 grows to 2400, a static one to 1200, and neither
    // ends below the initial capacity.
    m_storeBytes = std::max(wanted, m_initialBytes);
    // This replaces the store and drops its contents, so the caller must write everything it means
    // to draw.
    glBufferData(m_target, GLsizeiptr(m_storeBytes), nullptr, m_usage);
}

void VBO::upload(const void* data, size_t bytes)
{
    reserveStore(bytes);
    if (bytes != 0)
        glBufferSubData(m_target, 0, GLsizeiptr(bytes), data);
}

// The GLEW flags and entry points are filled in by GLEW's initialisation, so asking earlier gives
// false.
bool VBO::mappingAvailable() { return (GLEW_VERSION_3_0 || GLEW_ARB_map_buffer_range) && glMapBufferRange; }

void* VBO::mapForWriting(uint32_t count)
{
    // The buffer is bound even when null is returned.
    bind();
    if (count == 0 || !mappingAvailable())
        return nullptr;
    const size_t bytes = size_t(count) * 4;
    reserveStore(bytes);
    // The whole store invalidated: a driver still drawing from the last
    // contents gives the buffer a fresh store instead of waiting.
    return glMapBufferRange(m_target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
}

bool VBO::unmap(uint32_t count, uint32_t floatsPerVertex)
{
    m_floatCount = count;
    m_floatsPerVertex = floatsPerVertex;
    bind();
    return glUnmapBuffer(m_target) == GL_TRUE;
}

void VBO::activate(uint32_t floatCount, uint32_t floatsPerVertex, const float* data)
{
    m_floatCount = floatCount;
    m_floatsPerVertex = floatsPerVertex;
    bind();
    if (!m_uploadPending)
        return;
    upload(data, size_t(floatCount) * sizeof(float));
    // Stream buffers keep the flag set, which is what makes them upload at every activation.
    if (m_usage == StaticDraw)
        m_uploadPending = false;
}

void VBO::activateIndices(uint32_t count, const uint32_t* data)
{
    m_floatCount = count;
    m_floatsPerVertex = 1;
    bind();
    if (!m_uploadPending)
        return;
    upload(data, size_t(count) * sizeof(uint32_t));
    if (m_usage == StaticDraw)
        m_uploadPending = false;
}

void VBO::drawArrays(uint32_t mode, int first, int count) const { glDrawArrays(mode, first, count); }

void VBO::drawElements(uint32_t mode, int count, const uint16_t* indices) const
{
    // With an index buffer bound, GL would take the client pointer for an offset into that buffer.
    unbindIndices();
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void VBO::drawElements(uint32_t mode, int count, const uint32_t* indices) const
{
    unbindIndices();
    glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
}

void VBO::drawIndexed(uint32_t mode, int count, uint32_t first)
{
    // The pointer argument carries a byte offset into the bound index buffer: first = 6 becomes
    // 24.
    glDrawElements(mode, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(uintptr_t(first) * sizeof(uint32_t)));
}

void VBO::unbindIndices() { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0); }

bool VBO::instancingAvailable() { return GLEW_ARB_draw_instanced && glDrawArraysInstancedARB; }

void VBO::drawArraysInstanced(uint32_t mode, int first, int count, int instances) const
{
    if (instancingAvailable())
        glDrawArraysInstancedARB(mode, first, count, instances);
}

} // namespace KRN
