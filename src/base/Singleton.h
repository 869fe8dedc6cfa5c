#pragma once

#include "base/Initializer.h"

// The lazily created single instance of a manager. Every source file that
// names Singleton<T> instantiates `guard`, whose construction registers the
// terminator once per type during static initialisation, so every singleton
// is destroyed at shut-down by Initializer::Terminate().
//
// An instance created again after its terminator ran (a second engine run in
// the same process, as the tests do) registers the terminator again, so the
// next shut-down destroys it too instead of leaking it.
template <typename T>
class Singleton {
public:
    static T* instance()
    {
        (void)&guard; // odr-use: forces the guard's registration for T
        if (!m_instance) {
            m_instance = new T();
            registerTerminator();
        }
        return m_instance;
    }

    static bool exists() { return m_instance != nullptr; }

    static void destroyInstance()
    {
        delete m_instance;
        m_instance = nullptr;
    }

    static void postMain()
    {
        postMainRegistered = false;
        destroyInstance();
    }

private:
    static void registerTerminator()
    {
        if (!postMainRegistered) {
            KRN::Initializer::AddTerminator(&Singleton<T>::postMain);
            postMainRegistered = true;
        }
    }

    struct Guard {
        Guard() { registerTerminator(); }
    };

    static inline T* m_instance = nullptr;
    static inline bool postMainRegistered = false;
    static inline Guard guard;
};

// The manager's instance, for short calls: the<TextureManager>()->get(name).
template <typename T>
T* the()
{
    return Singleton<T>::instance();
}
