#pragma once

namespace KRN {

// A test a property transition asks besides its property conditions.
class Condition {
public:
    virtual ~Condition() = default;
    virtual bool evaluate() = 0;
};

// method(object) == expected, for a bool method without arguments:
//     Condition0::create<Bird, &Bird::isFlying>(bird, true)
class Condition0 : public Condition {
public:
    using Stub = bool (*)(void* object);

    Condition0(void* object, Stub stub, bool expected) : m_object(object), m_stub(stub), m_expected(expected) {}

    template <class C, bool (C::*Method)()>
    static Condition0* create(C* object, bool expected)
    {
        return new Condition0(object, [](void* o) { return (static_cast<C*>(o)->*Method)(); }, expected);
    }
    template <class C, bool (C::*Method)() const>
    static Condition0* create(const C* object, bool expected)
    {
        return new Condition0(const_cast<C*>(object), [](void* o) { return (static_cast<const C*>(o)->*Method)(); },
                              expected);
    }

    bool evaluate() override { return m_stub(m_object) == m_expected; }

private:
    void* m_object;
    Stub m_stub;
    bool m_expected;
};

// method(object, argument) == expected, for a bool method with one argument
// of type T (float and unsigned 64-bit are used):
//     Condition1<float>::create<Bird, &Bird::isFasterThan>(bird, 3.0f, true)
template <typename T>
class Condition1 : public Condition {
public:
    using Stub = bool (*)(void* object, T argument);

    Condition1(void* object, Stub stub, T argument, bool expected)
        : m_object(object), m_stub(stub), m_argument(argument), m_expected(expected)
    {
    }

    template <class C, bool (C::*Method)(T)>
    static Condition1* create(C* object, T argument, bool expected)
    {
        return new Condition1(object, [](void* o, T a) { return (static_cast<C*>(o)->*Method)(a); }, argument,
                              expected);
    }
    template <class C, bool (C::*Method)(T) const>
    static Condition1* create(const C* object, T argument, bool expected)
    {
        return new Condition1(const_cast<C*>(object), [](void* o, T a) { return (static_cast<const C*>(o)->*Method)(a); },
                              argument, expected);
    }

    bool evaluate() override { return m_stub(m_object, m_argument) == m_expected; }

private:
    void* m_object;
    Stub m_stub;
    T m_argument;
    bool m_expected;
};

} // namespace KRN
