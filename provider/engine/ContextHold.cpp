/*
 * Lets whichever comes last, the final hold's end or the host's release, destroy the context, both
 * deciding under m_holdLock.
 */
#include "engine/ContextHold.h"

#include "engine/CVSContext.h"

CContextHold::CContextHold(CCVSContext* context) : m_context(context), m_modalHost(context) {
    if (m_context) {
        std::lock_guard<std::mutex> lock(m_context->m_holdLock);
        ++m_context->m_holds;
    }
}

CContextHold::~CContextHold() {
    if (!m_context)
        return;
    bool destroy = false;
    {
        std::lock_guard<std::mutex> lock(m_context->m_holdLock);
        // With two holds on a released context, the first to end leaves 1 and the second reaches 0
        // and destroys.
        destroy = --m_context->m_holds == 0 && m_context->m_released;
    }
    if (destroy)
        delete m_context;
}

void ReleaseContext(CCVSContext* context) {
    if (!context)
        return;
    bool destroy = false;
    {
        std::lock_guard<std::mutex> lock(context->m_holdLock);
        context->m_released = true;
        // The host may free whatever its callback uses once it has let the context go.
        context->m_textOut = nullptr;
        destroy = context->m_holds == 0;
    }
    // Deleting waits until the lock is released, because the mutex is a member of the context.
    if (destroy)
        delete context;
}
